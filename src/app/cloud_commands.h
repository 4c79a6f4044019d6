// The page's account commands: thin adapters from the AppState to the account client (cloud/),
// which never sees the AppState. The dispatcher reads and checks the arguments, runs the task
// commands on a runtime worker thread and `cloud_stream_abort` on the main thread, and answers
// the call with the returned JSON text. None of these reject, but `cloud_stream` when its relay
// cannot get a worker of the runtime and `auth_logout` when the key store keeps the token: every
// other failure is carried in the answer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "call/command_call.h"
#include "runtime/runtime.h"
#include "util/json.h"

namespace qv::commands {

// The account session calls are made in now; the dispatcher notes it for each call as the call
// arrives, so that the call never goes out in a later session.
std::uint64_t session_now(AppState& app);

// `body` null: no body. `session`: the session the call was made in (the current one when none
// is given).
CommandResult cloud_api(AppState& app, const std::string& method, const std::string& path,
                        const Json& body, std::optional<std::uint64_t> session = std::nullopt);
CommandResult auth_login(AppState& app, const std::string& email, const std::string& password);
CommandResult auth_register(AppState& app, const std::string& name, const std::string& email,
                            const std::string& password);
// Signs out on this machine, then tells the service (waiting for that, at most its time limit).
// Rejects with "SIGN_OUT_FAILED" when the key store keeps the refresh token.
CommandResult auth_logout(AppState& app);
// auth_logout in its two halves, as the dispatcher runs them: the local sign-out (quick, run on
// the spot, so it never waits for a task slot) giving the token to tell the service about, and
// the notice itself.
Result<std::optional<std::string>> auth_logout_here(AppState& app);
void auth_logout_notice(AppState& app, const std::string& refresh_token);
CommandResult auth_restore(AppState& app);
// Registers the stream `id` with its channel, so that cloud_stream_abort reaches it from now on:
// called where the call is dispatched, before its worker starts. The handle goes to cloud_stream.
TaskHandle register_stream_call(AppState& app, const std::string& id,
                                std::shared_ptr<Channel> on_event);
// Takes a registration out again when its call never runs.
void unregister_stream_call(AppState& app, const std::string& id, const TaskHandle& registered);
// The call of the stream `id` registered with `registered`. `body` is sent as it is, null
// included.
CommandResult cloud_stream(AppState& app, const std::string& id, const TaskHandle& registered,
                           const std::string& path, const Json& body,
                           std::shared_ptr<Channel> on_event);
CommandResult cloud_stream_abort(AppState& app, const std::string& id);

}  // namespace qv::commands
