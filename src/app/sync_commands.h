// The page's upload commands: thin adapters from the AppState to the upload (sync/), which never
// sees the AppState. The dispatcher reads and checks the arguments; `sync_plan` and `sync_upload`
// run as runtime tasks, `sync_decline` and `sync_prompt_state` on the main thread. Rejections are
// plain texts: "NOT_SIGNED_IN" or a store error's text.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "call/command_call.h"
#include "cloud/backoff.h"
#include "sync/upload_request.h"

namespace qv::commands {

CommandResult sync_plan(AppState& app);
// Progress events go to `on_event`; rate-limit waits sleep with `sleep` (the task's abortable
// sleep in the program).
CommandResult sync_upload(AppState& app, const UploadRequest& request,
                          std::shared_ptr<Channel> on_event, const BackoffSleep& sleep);
CommandResult sync_decline(AppState& app);
// Never rejects: {"declinedAt": the time or null}.
CommandResult sync_prompt_state(AppState& app);

}  // namespace qv::commands
