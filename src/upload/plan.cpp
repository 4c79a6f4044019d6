/*
 * Builds the upload plan. query_plan runs kPlanQuery under the Store lock and turns each row into
 * a PlanDoc through plan_row. make_plan then asks the service once for the account's limits, and
 * plan_answer_json renders the result for the page. A non-200 limits answer leaves limits,
 * max_auto_versions and over_limit empty instead of failing the plan.
 */
#include "upload/plan.h"

#include <limits>

#include "cloud/requests.h"
#include "cloud/session.h"
#include "store/records.h"

namespace qv {
namespace {

constexpr std::string_view kLimitsPath = "/api/docs-hub/me/limits";

Result<std::vector<PlanDoc>> query_plan(Store& store, std::string_view account) {
  // The guard lives until the function returns, so it covers prepare, bind and every step, and it
  // is released before make_plan sends its request.
  auto held = store.lock();
  QV_TRY_ASSIGN(Statement st, Statement::prepare(held.conn(), kPlanQuery));
  QV_TRY_STATUS(st.bind_all(account));
  std::vector<PlanDoc> docs;
  while (true) {
    QV_TRY_ASSIGN(bool row, st.step());
    // A false step ends the rows; any step or read error abandons the partial list.
    if (!row) break;
    QV_TRY_ASSIGN(PlanDoc doc, plan_row(st));
    docs.push_back(std::move(doc));
  }
  return docs;
}

Record plan_doc_json(const PlanDoc& doc) {
  Record r;
  r["id"] = doc.id;
  r["title"] = doc.title;
  r["wordCount"] = doc.word_count;
  r["lastEditedAt"] = doc.last_edited_at;
  r["autoVersions"] = doc.auto_versions;
  r["namedVersions"] = doc.named_versions;
  r["trashed"] = doc.trashed;
  return r;
}

}  // namespace

Result<PlanDoc> plan_row(const Statement& row) {
  PlanDoc doc;
  QV_TRY_ASSIGN(doc.id, read_text(row, 0));
  QV_TRY_ASSIGN(doc.title, read_text(row, 1));
  QV_TRY_ASSIGN(doc.word_count, read_int(row, 2));
  QV_TRY_ASSIGN(doc.last_edited_at, read_text(row, 3));
  QV_TRY_ASSIGN(std::optional<std::string> trashed_at, read_optional_text(row, 4));
  // Only presence matters here; kPlanQuery already drops rows with a trashed_at, so this is false
  // for every plan row.
  doc.trashed = trashed_at.has_value();
  QV_TRY_ASSIGN(doc.auto_versions, read_int(row, 5));
  QV_TRY_ASSIGN(doc.named_versions, read_int(row, 6));
  return doc;
}

std::optional<int64_t> max_auto_versions(const Json& limits) {
  if (!limits.is_object()) return std::nullopt;
  auto found = limits.find("effectiveMaxVersions");
  // The fallback applies only when the effective key is absent: a present but non-integer
  // effectiveMaxVersions yields none rather than maxVersions.
  if (found == limits.end()) found = limits.find("maxVersions");
  if (found == limits.end()) return std::nullopt;
  // The parser keeps integers written without fraction or exponent as integers (unsigned when
  // not negative); everything else arrives as another kind.
  if (found->is_number_unsigned()) {
    uint64_t value = found->get<uint64_t>();
    // For example 2^63 is above INT64_MAX and is refused rather than wrapping to a negative cap.
    if (value > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return int64_t(value);
  }
  if (found->is_number_integer()) return found->get<int64_t>();
  return std::nullopt;
}

Result<PlanAnswer> make_plan(Store& store, CloudState& cloud) {
  std::optional<std::string> account = cached_account_id(cloud);
  if (!account) return Error{"NOT_SIGNED_IN"};
  PlanAnswer plan;
  QV_TRY_ASSIGN(plan.docs, query_plan(store, *account));

  // Made once, whatever the documents: the page shows the account's tier from it.
  ApiResponse limits = authorized_request(cloud, "GET", kLimitsPath, std::nullopt);
  if (limits.status != 200) return plan;
  plan.max_auto_versions = max_auto_versions(limits.data);
  plan.limits = std::move(limits.data);
  if (plan.max_auto_versions) {
    for (const PlanDoc& doc : plan.docs) {
      // Strictly greater: with a cap of 5, a document holding exactly 5 automatic versions is not
      // listed.
      if (doc.auto_versions > *plan.max_auto_versions) plan.over_limit.push_back(doc.id);
    }
  }
  return plan;
}

std::string plan_answer_json(const PlanAnswer& plan) {
  Record docs = Record::array();
  for (const PlanDoc& doc : plan.docs) docs.push_back(plan_doc_json(doc));
  Record answer;
  answer["docs"] = std::move(docs);
  answer["limits"] = plan.limits ? Record(*plan.limits) : Record(nullptr);
  answer["overLimit"] = plan.over_limit;
  answer["maxAutoVersions"] =
      plan.max_auto_versions ? Record(*plan.max_auto_versions) : Record(nullptr);
  return dump_json(answer);
}

}  // namespace qv
