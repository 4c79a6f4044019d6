// CloudState: the account client's shared state, created once by the setup hook.
//
// Lock order: `refresh_gate` before `session`; no other two of these locks are held together,
// and only `refresh_gate` is held across a network exchange (the whole token refresh). Tasks
// run on their own worker threads (runtime.h), so a waiting task holds a thread, not the runtime:
// plain mutexes serve where the design asks for asynchronous ones.
#pragma once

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
};

struct CloudState {
  std::string base_url;  // without trailing "/"
  std::shared_ptr<HttpClient> client;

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
