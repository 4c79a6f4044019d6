/*
 * Adapts the AppState to the upload functions, which take only its store and cloud. Each command
 * hands them over and turns the answer into JSON text. A failing upload function becomes the
 * command's rejection, carrying that function's error text.
 */
#include "app/upload_commands.h"

#include "upload/decline.h"
#include "upload/plan.h"
#include "upload/upload.h"

namespace qv::commands {

CommandResult sync_plan(AppState& app) {
  QV_TRY_ASSIGN(PlanAnswer plan, make_plan(*app.store, *app.cloud));
  return plan_answer_json(plan);
}

CommandResult sync_upload(AppState& app, const UploadRequest& request,
                          std::shared_ptr<Channel> on_event, const BackoffSleep& sleep,
                          std::optional<std::uint64_t> session) {
  QV_TRY_ASSIGN(UploadCounts counts,
                upload_documents(*app.store, *app.cloud, request, *on_event, sleep, session));
  return upload_counts_json(counts);
}

CommandResult sync_decline(AppState& app) {
  QV_TRY_STATUS(decline_upload(*app.store, *app.cloud));
  // A successful decline answers the JSON text null.
  return std::string("null");
}

CommandResult sync_prompt_state(AppState& app) {
  std::optional<std::string> at = declined_at(*app.store, *app.cloud);
  Record answer;
  // With no decline recorded, or no account, the answer keeps the key with a JSON null.
  answer["declinedAt"] = at ? Record(*at) : Record(nullptr);
  return dump_json(answer);
}

}  // namespace qv::commands
