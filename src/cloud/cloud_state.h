// CloudState: the account client's shared state, created once by the setup hook.
//
// Lock order: `refresh_gate` before `session`; no other two of these locks are held together,
// and only `refresh_gate` is held across a network exchange (the whole token refresh). Tasks
// run on their own worker threads (runtime.h), so a waiting task holds a thread, not the runtime:
// plain mutexes serve where the design asks for asynchronous ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "call/command_call.h"
#include "cloud/http_client.h"
#include "runtime/runtime.h"
#include "util/json.h"
#include "util/mutex.h"
#include "util/result.h"

namespace qv {

struct Session {
  std::optional<std::string> access_token;  // memory only
  // A new one with every sign-in and sign-out. A call notes it when it starts and is sent only
  // with a token of that session; a refresh writes its result only while it is unchanged, so a
  // sign-out that came in meanwhile is not undone by a late answer.
  std::uint64_t generation = 0;
};

// What a refresh gives: a token (`text` holds it), signed out, or an error (`text` explains).
// Only the service's refusal of the refresh token (401 or 403), or having none stored, is
// signed out; no answer, a 5xx, a 2xx without an access token or any other answer is an error,
// which keeps the stored token: the user is offline, not signed out.
struct RefreshOutcome {
  enum class Kind { token, signed_out, error };
  Kind kind;
  std::string text;
};

// Makes the token refresh single-flight: one caller at a time leads a refresh, and the callers
// that come while it runs wait for it and share its outcome, a failure included, instead of each
// trying again in turn. A wait ends with the refresh it waits for, at its deadline, or when the
// waiter's AbortSignal is raised, whichever comes first.
class RefreshGate {
 public:
  enum class Entry {
    lead,       // the caller refreshes, and hands the outcome to finish()
    shared,     // a refresh of the same session ended meanwhile: its outcome is in `*outcome`
    free,       // a refresh of another session ended meanwhile: try again
    aborted,    // the waiter's signal was raised
    timed_out,  // the deadline passed first
  };
  // `session` is the generation the caller's refresh belongs to.
  Entry enter(std::uint64_t session, AbortSignal* signal,
              std::chrono::steady_clock::time_point deadline, RefreshOutcome* outcome);
  // Ends the lead: the outcome goes to every waiter, and the gate is free again.
  void finish(RefreshOutcome outcome);
  // How many callers wait for the refresh under way now.
  std::size_t waiting();

 private:
  Mutex mu_;
  CondVar cv_;  // with mu_: a refresh ended, or a waiter's signal was raised
  bool busy_ GUARDED_BY(mu_) = false;
  std::size_t waiting_ GUARDED_BY(mu_) = 0;
  std::uint64_t round_ GUARDED_BY(mu_) = 0;  // counts the refreshes that ended
  // The session of the refresh under way, or of the last one.
  std::uint64_t lead_session_ GUARDED_BY(mu_) = 0;
  // The outcome of the last one.
  RefreshOutcome last_ GUARDED_BY(mu_){RefreshOutcome::Kind::error, {}};
};

// A stream in the registry: its task (pending until the relay starts) and the channel of its
// events, closed on abort so that nothing more of it reaches the page.
struct StreamRegistration {
  TaskHandle task;
  std::shared_ptr<Channel> channel;
};

// Time limits of the account requests. Fixed in the program; tests shorten them.
struct CloudTimeouts {
  std::chrono::milliseconds request{60'000};  // every proxied or signed-in request
  std::chrono::milliseconds refresh{20'000};  // the token refresh exchange
  std::chrono::milliseconds logout{10'000};   // the sign-out notice
};

// The key store's service name: the application identifier followed by "-desktop".
inline constexpr const char* kKeyStoreService = "ai.quorvane.docs-desktop";

struct CloudState {
  std::string base_url;  // without trailing "/"
  std::shared_ptr<HttpClient> client;
  CloudTimeouts timeouts;
  std::string key_service = kKeyStoreService;  // tests use their own, so real keys stay untouched

  Mutex session_mu;
  Session session GUARDED_BY(session_mu);

  RefreshGate refresh_gate;  // led for a whole token refresh: makes refresh single-flight

  Mutex user_mu;
  std::optional<Json> user
      GUARDED_BY(user_mu);  // the signed-in user's object as the service gave it

  Mutex streams_mu;
  // stream id → its task and channel
  std::map<std::string, StreamRegistration> streams GUARDED_BY(streams_mu);
};

std::shared_ptr<CloudState> make_cloud_state(std::string base_url,
                                             std::shared_ptr<HttpClient> client);

}  // namespace qv
