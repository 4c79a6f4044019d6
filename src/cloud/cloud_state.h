// CloudState: the account client's shared state, created once by the setup hook.
//
// Lock order: `refresh_gate` before `session`; no other two of these locks are held together,
// and only `refresh_gate` is held across a network exchange (the whole token refresh). Tasks
// run on their own worker threads (runtime.h), so a waiting task holds a thread, not the runtime:
// plain mutexes serve where the design asks for asynchronous ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/http_client.h"
#include "runtime/runtime.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

struct Session {
  std::optional<std::string> access_token;  // memory only
  // Counts sign-outs. A refresh notes it before its exchange and writes its result only while it
  // is unchanged, so a sign-out that came in meanwhile is not undone by a late answer.
  std::uint64_t generation = 0;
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

  std::mutex session_mu;  // guards session
  Session session;

  std::mutex refresh_gate;  // held for a whole token refresh: makes refresh single-flight

  std::mutex user_mu;        // guards user
  std::optional<Json> user;  // the signed-in user's object as the service returned it

  std::mutex streams_mu;                      // guards streams
  std::map<std::string, TaskHandle> streams;  // stream id → the relay task
};

std::shared_ptr<CloudState> make_cloud_state(std::string base_url,
                                             std::shared_ptr<HttpClient> client);

}  // namespace qv
