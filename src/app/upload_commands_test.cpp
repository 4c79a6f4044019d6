// The upload plan, the decline and the prompt state, against the account service fake.
#include "app/upload_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/commands_testing.h"
#include "upload/plan.h"
#include "upload/upload_testing.h"
#include "util/timestamp.h"

namespace qv {
namespace {

using testing::UploadTestBase;
using testing::WithAppState;

// The account limits endpoint that the plan asks the fake service for.
constexpr const char* kLimits = "/api/docs-hub/me/limits";

class PlanTest : public WithAppState<UploadTestBase> {
 protected:
  // Gives the parsed plan answer. A rejected call records a test failure and gives an empty Json,
  // so the caller's lookups still run.
  Json plan() {
    CommandResult answer = commands::sync_plan(app);
    EXPECT_TRUE(answer.ok()) << answer.error().message;
    return answer.ok() ? parse_json(*answer).value() : Json();
  }
  // The plan's document ids, in the order the plan lists them.
  std::vector<std::string> planned_ids() {
    std::vector<std::string> ids;
    Json answer = plan();
    for (const Json& doc : answer["docs"]) ids.push_back(doc["id"]);
    return ids;
  }
};

TEST_F(PlanTest, SignedOutRejectsPlanAndDeclineAndAnswersNoDecline) {
  // A cached user whose id is a number counts as signed out.
  set_cached_user(cloud(), Json{{"id", 42}});  // an id that is not text is no account id
  for (auto* command : {&commands::sync_plan, &commands::sync_decline}) {
    CommandResult answer = (*command)(app);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "NOT_SIGNED_IN");
  }
  // The prompt state still answers rather than rejecting, and neither command sends a request or
  // writes a kv row.
  EXPECT_EQ(*commands::sync_prompt_state(app), R"({"declinedAt":null})");
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(column("SELECT COUNT(*) FROM kv"), "0");
}

TEST_F(PlanTest, EmptyStoreStillAsksForLimitsAndWritesFieldsInOrder) {
  sign_in();
  fake.script("GET", kLimits, fake::Script::reply(200, R"({"tier":"pro","maxVersions":3})"));
  EXPECT_EQ(*commands::sync_plan(app),
            R"({"docs":[],"limits":{"maxVersions":3,"tier":"pro"},"overLimit":[],)"
            R"("maxAutoVersions":3})");
  EXPECT_EQ(fake.count("GET", kLimits), 1u);
}

TEST_F(PlanTest, ListsDocumentsNotInThisAccountNewestFirst) {
  fake::User ada = sign_in();
  std::string old_doc = add_document("Old"), fresh = add_document("Fresh");
  std::string mine = add_document("Mine"), theirs = add_document("Theirs");
  std::string orphan = add_document("Orphan"), trashed = add_document("Trashed");
  // The Nth document added gets 2024-01-0N, so newest first runs Trashed, Orphan, Theirs, Mine,
  // Fresh, Old.
  exec("UPDATE documents SET last_edited_at = '2024-01-0' || (rowid) || 'T00:00:00.000Z'");
  exec("UPDATE documents SET cloud_id = 'c1', cloud_account = '" + ada.id + "' WHERE id = '" +
       mine + "'");
  exec("UPDATE documents SET cloud_id = 'c2', cloud_account = 'usr_other' WHERE id = '" + theirs +
       "'");
  // A cloud id with no account still counts as not in this account.
  exec("UPDATE documents SET cloud_id = 'c3' WHERE id = '" + orphan + "'");
  exec("UPDATE documents SET trashed_at = '2024-02-01T00:00:00.000Z' WHERE id = '" + trashed + "'");
  // Two auto versions and one named version, counted separately in the plan.
  add_version(fresh, "ver_a1", true, "NULL", "2024-03-01T00:00:00.000Z");
  add_version(fresh, "ver_a2", true, "NULL", "2024-03-02T00:00:00.000Z");
  add_version(fresh, "ver_n", false, "'kept'", "2024-03-03T00:00:00.000Z");

  Json answer = plan();
  ASSERT_EQ(answer["docs"].size(), 4u) << answer.dump();
  // Mine is left out because it is already in this account, and Trashed is left out because it is
  // trashed; the rest keep newest-first order.
  EXPECT_EQ(planned_ids(), (std::vector<std::string>{orphan, theirs, fresh, old_doc}));
  const Json& doc = answer["docs"][2];
  EXPECT_EQ(doc["title"], "Fresh");
  EXPECT_EQ(doc["autoVersions"], 2);
  EXPECT_EQ(doc["namedVersions"], 1);
  EXPECT_EQ(doc["trashed"], false);
  EXPECT_EQ(doc["wordCount"], 0);
  EXPECT_EQ(doc["lastEditedAt"], "2024-01-02T00:00:00.000Z");

  // The same store seen from another account lists the document uploaded to the first one.
  sign_in("bob@example.com");
  // For another account, Mine is listed again but Trashed stays out.
  std::vector<std::string> for_bob = planned_ids();
  EXPECT_NE(std::find(for_bob.begin(), for_bob.end(), mine), for_bob.end());
  EXPECT_EQ(std::find(for_bob.begin(), for_bob.end(), trashed), for_bob.end());
}

TEST_F(PlanTest, AnswerAndDocumentsKeepTheirFieldOrder) {
  sign_in();
  std::string id = add_document("T");
  fake.script("GET", kLimits, fake::Script::reply(200, "{}"));
  // With an empty limits object there is no maximum, so maxAutoVersions is null.
  EXPECT_EQ(*commands::sync_plan(app),
            R"({"docs":[{"id":")" + id + R"(","title":"T","wordCount":0,"lastEditedAt":")" +
                column("SELECT last_edited_at FROM documents") +
                R"(","autoVersions":0,"namedVersions":0,"trashed":false}],"limits":{},)"
                R"("overLimit":[],"maxAutoVersions":null})");
}

TEST_F(PlanTest, LimitAnswersAndOverLimit) {
  sign_in();
  std::string three = add_document("three"), four = add_document("four");
  std::string none = add_document("none");
  // Rowids 1 to 3 get 2024-01-03, 02 and 01, so the plan lists three, four, none.
  exec("UPDATE documents SET last_edited_at = '2024-01-0' || (4 - rowid) || 'T00:00:00.000Z'");
  for (int i = 0; i < 3; ++i) {
    add_version(three, "ver_t" + std::to_string(i), true, "NULL", "2024-03-01T00:00:00.000Z");
  }
  for (int i = 0; i < 4; ++i) {
    add_version(four, "ver_f" + std::to_string(i), true, "NULL", "2024-03-01T00:00:00.000Z");
  }
  add_version(none, "ver_named", false, "'n'", "2024-03-01T00:00:00.000Z");

  struct Case {
    int status;
    const char* body;
    Json max;
    std::vector<std::string> over;
  };
  // Each case gives the limits status and body, the expected maximum, and the documents whose auto
  // versions exceed it. An effectiveMaxVersions key wins even when it is null. Only an integer
  // that fits in int64 counts; 20.0, "20", 1e1 and 2^63 give null. With -1, the document with no
  // auto versions is also over, since 0 > -1.
  const Case cases[] = {
      {200, R"({"effectiveMaxVersions":5,"maxVersions":20})", 5, {}},
      {200, R"({"maxVersions":20})", 20, {}},
      {200, R"({"effectiveMaxVersions":null,"maxVersions":2})", nullptr, {}},
      {200, R"({"maxVersions":20.0})", nullptr, {}},
      {200, R"({"maxVersions":"20"})", nullptr, {}},
      {200, R"({"maxVersions":1e1})", nullptr, {}},
      {200, R"({"maxVersions":9223372036854775808})", nullptr, {}},
      {200, R"({"maxVersions":9223372036854775807})", INT64_MAX, {}},
      {200, R"({"maxVersions":3})", 3, {four}},
      {200, R"({"maxVersions":0})", 0, {three, four}},
      {200, R"({"maxVersions":-1})", -1, {three, four, none}},
      {200, R"([3])", nullptr, {}},
      {201, R"({"maxVersions":3})", nullptr, {}},
  };
  for (const Case& c : cases) {
    // Each case sees only its own scripted reply.
    fake.clear_scripts();
    fake.script("GET", kLimits, fake::Script::reply(c.status, c.body));
    Json answer = plan();
    EXPECT_EQ(answer["maxAutoVersions"], c.max) << c.body;
    EXPECT_EQ(answer["overLimit"], Json(c.over)) << c.body;
    // Limits echo the body only on status 200, even when it is an array.
    EXPECT_EQ(answer["limits"], c.status == 200 ? parse_json(c.body).value() : Json()) << c.body;
    EXPECT_EQ(answer["docs"].size(), 3u);
  }
}

TEST_F(PlanTest, LimitsThatCannotBeHadLeaveThePlanWithout) {
  sign_in();
  add_document();
  fake.script("GET", kLimits, fake::Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})"));
  Json refused = plan();
  // A refused limits request still yields a plan with every document.
  EXPECT_EQ(refused["limits"], nullptr);
  EXPECT_EQ(refused["maxAutoVersions"], nullptr);
  EXPECT_EQ(refused["docs"].size(), 1u);

  sign_in();    // the limits refused with a fresh token ended the session
  fake.stop();  // unreachable: status 0
  Json offline = plan();
  EXPECT_EQ(offline["limits"], nullptr);
  // With no limits, nothing is over the limit.
  EXPECT_EQ(offline["overLimit"], Json::array());
  EXPECT_EQ(offline["docs"].size(), 1u);
}

TEST_F(PlanTest, StoreErrorRejectsWithoutAskingForLimits) {
  sign_in();
  std::string id = add_document();
  exec("UPDATE documents SET word_count = 'many' WHERE id = '" + id + "'");
  CommandResult unreadable = commands::sync_plan(app);
  ASSERT_FALSE(unreadable.ok());
  // The store's error text becomes the rejection text.
  EXPECT_EQ(unreadable.error().message, "Invalid column type Text at index: 2");

  exec("UPDATE documents SET word_count = 1");
  // The first store step fails, so the plan rejects before the limits request.
  store().lock()->fail_nth_step(1);
  CommandResult failed = commands::sync_plan(app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "injected fault");
  // Neither failed plan asked for limits.
  EXPECT_EQ(fake.count("GET", kLimits), 0u);
}

TEST_F(PlanTest, DeclineIsKeptPerAccountAndOverwritten) {
  fake::User ada = sign_in();
  ASSERT_EQ(*commands::sync_decline(app), "null");
  // The decline is kept in kv under the account's id.
  std::string first = column("SELECT value FROM kv WHERE key = 'sync_declined:" + ada.id + "'");
  // The wait makes the second timestamp sort after the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(*commands::sync_decline(app), "null");
  std::string second = column("SELECT value FROM kv WHERE key = 'sync_declined:" + ada.id + "'");
  EXPECT_LT(first, second);
  EXPECT_TRUE(parse_rfc3339(second).has_value());
  // A second decline overwrites the row instead of adding one.
  EXPECT_EQ(column("SELECT COUNT(*) FROM kv WHERE key LIKE 'sync_declined:%'"), "1");
  EXPECT_EQ(*commands::sync_prompt_state(app), R"({"declinedAt":")" + second + R"("})");

  // A failed write leaves the earlier decline.
  store().lock()->fail_nth_step(1);
  CommandResult failed = commands::sync_decline(app);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(*commands::sync_prompt_state(app), R"({"declinedAt":")" + second + R"("})");

  sign_in("bob@example.com");
  EXPECT_EQ(*commands::sync_prompt_state(app), R"({"declinedAt":null})");
  // Declining and reading the prompt state send no requests.
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace qv
