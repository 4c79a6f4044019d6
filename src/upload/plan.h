// The upload plan: which local documents the signed-in account does not hold yet, with their
// version counts, and how many automatic versions per document the account's plan keeps.
//
// Thread rules: make_plan runs on a runtime worker. It holds the Store lock only while the plan
// query runs and releases it before the one limits request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_state.h"
#include "store/sqlite.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

// Documents out of the trash that were never uploaded, or were uploaded to another account.
// "IS NOT" is SQL's null-safe inequality: an upload whose account is NULL counts as another's.
inline constexpr std::string_view kPlanQuery =
    "SELECT d.id, d.title, d.word_count, d.last_edited_at, d.trashed_at,\n"
    "  (SELECT COUNT(*) FROM versions v WHERE v.doc_id = d.id AND v.is_auto = 1),\n"
    "  (SELECT COUNT(*) FROM versions v WHERE v.doc_id = d.id AND v.is_auto = 0)\n"
    "FROM documents d\n"
    "WHERE d.trashed_at IS NULL AND (d.cloud_id IS NULL OR d.cloud_account IS NOT ?1)\n"
    "ORDER BY d.last_edited_at DESC";

struct PlanDoc {
  std::string id;
  std::string title;
  int64_t word_count = 0;
  std::string last_edited_at;
  int64_t auto_versions = 0;
  int64_t named_versions = 0;
  bool trashed = false;
};

struct PlanAnswer {
  std::vector<PlanDoc> docs;
  std::optional<Json> limits;  // the limits answer's data when its status was 200
  std::vector<std::string> over_limit;
  std::optional<int64_t> max_auto_versions;
};

// One row of kPlanQuery, read by position with the store's column rules.
Result<PlanDoc> plan_row(const Statement& row);

// The automatic versions per document that limits data allows: "effectiveMaxVersions" when the
// object has it (whatever its value), else "maxVersions"; only a JSON integer that fits 64 bits
// counts.
std::optional<int64_t> max_auto_versions(const Json& limits);

// The plan for the signed-in account: "NOT_SIGNED_IN" without an account id, the store's text
// when the query fails. The limits request never fails the plan.
Result<PlanAnswer> make_plan(Store& store, CloudState& cloud);

// {"docs", "limits", "overLimit", "maxAutoVersions"} in that order.
std::string plan_answer_json(const PlanAnswer& plan);

}  // namespace qv
