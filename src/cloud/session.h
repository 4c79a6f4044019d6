// The account session: the access token in memory, its single-flight refresh from the stored
// refresh token, and the signed-in user as the service described it.
//
// Lock order: `refresh_gate` before `session`. `refresh_gate` is held across the whole refresh
// exchange, so at most one refresh is in flight; `session` and `user` are held only to copy or
// replace a value (`session` also over the key store call that goes with the replacement, so a
// refresh's result and a sign-out never interleave).
#pragma once

#include <optional>
#include <string>

#include "cloud/cloud_state.h"
#include "util/json.h"

namespace qv {

// What a refresh gives: a token (`text` holds it), signed out, or an error (`text` explains).
// Only the service's refusal of the refresh token (401 or 403), or having none stored, is
// signed out; no answer, a 5xx or any other answer is an error, which keeps the stored token:
// the user is offline, not signed out.
struct RefreshOutcome {
  enum class Kind { token, signed_out, error };
  Kind kind;
  std::string text;
};

// Returns the current token without an exchange when one is held and it differs from `stale`
// (or no stale token is given): that is how concurrent callers that met the same 401 share one
// refresh. Otherwise exchanges the stored refresh token for a new access token. `signal` (when
// given) stops the wait for the gate and the exchange: an error, the stored token kept.
RefreshOutcome refresh_session(CloudState& state, const std::optional<std::string>& stale,
                               AbortSignal* signal = nullptr);

std::optional<std::string> current_access_token(CloudState& state);
void set_access_token(CloudState& state, std::optional<std::string> token);

// Removes the stored refresh token and the access token, and makes every refresh already under
// way discard its answer instead of writing it.
void end_session(CloudState& state);

void set_cached_user(CloudState& state, std::optional<Json> user);
std::optional<Json> get_cached_user(CloudState& state);
// The user's "id" when it is a JSON string; none otherwise.
std::optional<std::string> cached_account_id(CloudState& state);

}  // namespace qv
