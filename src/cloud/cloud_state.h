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
  // Counts sign-outs. A refresh notes it before its exchange and writes its result only while it
  // is unchanged, so a sign-out that came in meanwhile is not undone by a late answer.
  std::uint64_t generation = 0;
};

// Makes the token refresh single-flight: held for a whole refresh exchange. A waiter can be
// stopped by its AbortSignal, so an aborted call never waits for another call's hanging refresh.
class RefreshGate {
 public:
  // Waits until the gate is free and takes it; false, without taking it, once `signal` (when
  // given) is raised.
  bool enter(AbortSignal* signal);
  void leave();

 private:
  Mutex mu_;
  CondVar cv_;  // with mu_: the gate was left, or a waiter's signal was raised
  bool busy_ GUARDED_BY(mu_) = false;
};

// Holds the gate for its lifetime once entered.
class RefreshGateHeld {
 public:
  RefreshGateHeld(RefreshGate& gate, AbortSignal* signal)
      : gate_(gate), held_(gate.enter(signal)) {}
  ~RefreshGateHeld() {
    if (held_) gate_.leave();
  }
  RefreshGateHeld(const RefreshGateHeld&) = delete;
  RefreshGateHeld& operator=(const RefreshGateHeld&) = delete;
  bool held() const { return held_; }

 private:
  RefreshGate& gate_;
  const bool held_;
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

  RefreshGate refresh_gate;  // held for a whole token refresh: makes refresh single-flight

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
