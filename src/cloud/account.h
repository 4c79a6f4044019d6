// Signing in and out, and deciding at start whether the user is signed in, signed in but offline,
// or anonymous. Built from the session (session.h), the key store (key_store.h), the requests
// (requests.h) and the cached user's row in the local store.
//
// Thread rules: each operation runs on the caller's worker thread and waits on the network; the
// locks it takes are held for one copy, one replacement or one statement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "answer/api_response.h"
#include "cloud/cloud_state.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

// POSTs `body` to `path` without a token; on a 2xx answer with an access token, stores the
// tokens and answers what fetch_me answers; when that is not a 200, the tokens are removed
// again (the sign-in failed). Failures come back as answers.
ApiResponse sign_in(CloudState& state, std::string_view path, const Json& body);

// GET "/api/docs-hub/me": on 200 sets the in-memory user and answers {"user": …}; any other
// answer comes back unchanged and leaves the in-memory user alone.
ApiResponse fetch_me(CloudState& state);

// Writes the "cached_user" row when `answer` is a 200 carrying a "user" member.
void remember_user(Store& store, const ApiResponse& answer);

// The sign-out on this machine, quick and without the network: the stored refresh token, the
// access token (ending the session: calls made in it fail as signed out), the in-memory user and
// the "cached_user" row. Gives the refresh token the service is to be told about, if there was
// one. Fails with "SIGN_OUT_FAILED" when the key store still holds the token afterwards.
Result<std::optional<std::string>> sign_out_here(CloudState& state, Store& store);

// Tells the service that `refresh_token` is no longer used: at most the logout time limit, the
// outcome ignored.
void send_logout_notice(CloudState& state, const std::string& refresh_token);

// sign_out_here, then the notice.
Status sign_out(CloudState& state, Store& store);

struct RestoreAnswer {
  std::string status;        // "authenticated", "offline" or "anonymous"
  std::optional<Json> user;  // none: null
};
RestoreAnswer restore_session(CloudState& state, Store& store);

// {"status": …, "user": …} in that order.
std::string restore_answer_json(const RestoreAnswer& answer);

}  // namespace qv
