// The page's account commands: thin adapters from the AppState to the account client (cloud/),
// which never sees the AppState. The dispatcher reads and checks the arguments, runs the task
// commands on a runtime worker thread and `cloud_stream_abort` on the main thread, and answers
// the call with the returned JSON text. None of these reject, but `cloud_stream` when its relay
// cannot get a worker of the runtime: every other failure is carried in the answer.
#pragma once

#include <memory>
#include <string>

#include "app/app_state.h"
#include "call/command_call.h"
#include "runtime/runtime.h"
#include "util/json.h"

namespace qv::commands {

// `body` null: no body.
CommandResult cloud_api(AppState& app, const std::string& method, const std::string& path,
                        const Json& body);
CommandResult auth_login(AppState& app, const std::string& email, const std::string& password);
CommandResult auth_register(AppState& app, const std::string& name, const std::string& email,
                            const std::string& password);
CommandResult auth_logout(AppState& app);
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
