// The page's upload commands: thin adapters from the AppState to the upload (upload/), which never
// sees the AppState. The dispatcher reads and checks the arguments; `sync_plan` and `sync_upload`
// run as runtime tasks, `sync_decline` and `sync_prompt_state` on the main thread. Rejections are
// plain texts: "NOT_SIGNED_IN" or a store error's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/app_state.h"
#include "call/command_call.h"
#include "cloud/backoff.h"
#include "upload/upload_request.h"

namespace qv::commands {

CommandResult sync_plan(AppState& app);
// Progress events go to `on_event`; rate-limit waits sleep with `sleep` (the task's abortable
// sleep in the program). `session`: the session the call was made in (the current one when
// none is given); the upload stops when it ends.
CommandResult sync_upload(AppState& app, const UploadRequest& request,
                          std::shared_ptr<Channel> on_event, const BackoffSleep& sleep,
                          std::optional<std::uint64_t> session = std::nullopt);
CommandResult sync_decline(AppState& app);
// Never rejects: {"declinedAt": the time or null}.
CommandResult sync_prompt_state(AppState& app);

}  // namespace qv::commands
