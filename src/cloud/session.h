// The account session: the access token in memory, its single-flight refresh from the stored
// refresh token, and the signed-in user as the service described it.
//
// Lock order: `refresh_gate` before `session`. `refresh_gate` is led across the whole refresh
// exchange, so at most one refresh is in flight, and its waiters hold no other lock; `session` and
// `user` are held only to copy or replace a value (`session` also over the key store call that goes
// with the replacement, so a refresh's result and a sign-out never interleave).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cloud/cloud_state.h"
#include "util/json.h"

namespace qv {

// The session calls are made in now: a call notes it when it starts, and is sent only with a
// token of that session (see Session::generation).
std::uint64_t current_session(CloudState& state);
// Whether `session` is still the current one (no sign-in or sign-out since).
bool session_lasts(CloudState& state, std::uint64_t session);
// The access token of `session`; none when there is none, or when that session has ended.
std::optional<std::string> access_token_of(CloudState& state, std::uint64_t session);

// Returns the current token without an exchange when one is held and it differs from `stale`
// (or no stale token is given): that is how concurrent callers that met the same 401 share one
// refresh. Otherwise exchanges the stored refresh token for a new access token; callers that
// come while an exchange runs wait for it and get its outcome. `session` (when given) is the
// session the caller's call was made in: once it has ended, the outcome is signed out, and no
// token of a later session is ever returned. `signal` (when given) stops the wait and the
// exchange: an error, the stored token kept. A wait never outlasts the refresh time limit by
// much: it ends as an error.
RefreshOutcome refresh_session(CloudState& state, const std::optional<std::string>& stale,
                               AbortSignal* signal = nullptr,
                               std::optional<std::uint64_t> session = std::nullopt);

std::optional<std::string> current_access_token(CloudState& state);
void set_access_token(CloudState& state, std::optional<std::string> token);

// Starts a new session with `token` (a sign-in): calls of the session before it never get it.
void begin_session(CloudState& state, std::string token);

// Removes the stored refresh token and the access token, and ends the current session: every
// refresh already under way discards its answer instead of writing it, and every call made in
// it fails as signed out.
void end_session(CloudState& state);

// end_session, and the in-memory user cleared, when `session` is still the current one; else
// nothing (a later session is not ended for an answer that belongs to an earlier one).
void end_session_if_current(CloudState& state, std::uint64_t session);

void set_cached_user(CloudState& state, std::optional<Json> user);
std::optional<Json> get_cached_user(CloudState& state);
// The user's "id" when it is a JSON string; none otherwise.
std::optional<std::string> cached_account_id(CloudState& state);

}  // namespace qv
