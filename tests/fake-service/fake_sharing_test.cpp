// The fake's sharing and publishing resources: the whole state after every change, and the
// refusals the share dialog maps to messages.
#include <gtest/gtest.h>
#include <httplib.h>

#include "cloud/cloud_testing.h"
#include "cloud/requests.h"

namespace qv {
namespace {

class FakeSharingTest : public testing::CloudTest {
 protected:
  // Signs in the test user, adds a second account for invites to find, and creates the document
  // every test works on. Its id becomes `base`, so each later path is that document's route. A
  // failed ASSERT here ends SetUp early.
  void SetUp() override {
    CloudTest::SetUp();
    fake::User user = signed_in_user();
    fake.add_user("bo@example.com", "pw", "Bo");
    set_access_token(cloud(), fake.issue_access_token(user.id));
    ApiResponse created = call("POST", "", Json{{"title", "Plan"}});
    ASSERT_EQ(created.status, 201);
    base = "/" + created.data["id"].get<std::string>();
  }
  // Every path is put under the documents collection, so an empty path reaches the collection
  // itself, which is how SetUp and the second test create documents.
  ApiResponse call(const char* method, const std::string& path, std::optional<Json> body = {}) {
    return authorized_request(cloud(), method, "/api/docs-hub/documents" + path, body);
  }
  // Sets the owner's plan or a block through the fake's control route.
  void control(const Json& body) {
    // Goes straight to the fake's port with a plain client, not through the cloud client, so the
    // control route gets no access token.
    httplib::Client client("127.0.0.1", fake.port());
    auto answer =
        client.Patch(("/__fake/sharing" + base).c_str(), dump_json(body), "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 204);
  }
  std::string base;
};

// Each change answers with the document's whole sharing state, so every step reads its result from
// the reply to that change and needs no separate GET.
TEST_F(FakeSharingTest, EveryChangeAnswersTheWholeState) {
  ApiResponse state = call("GET", base + "/shares");
  ASSERT_EQ(state.status, 200);
  EXPECT_EQ(state.data["canManage"], true);
  EXPECT_EQ(state.data["owner"]["email"], "ada@example.com");
  // The owner is reported apart from the members, so a fresh document's member list is empty.
  EXPECT_EQ(state.data["members"], Json::array());

  ApiResponse invited =
      call("POST", base + "/shares", Json{{"email", "bo@example.com"}, {"role", "viewer"}});
  ASSERT_EQ(invited.status, 200);
  ASSERT_EQ(invited.data["members"].size(), 1u);
  // The member id from the invite reply is what the role PATCH and the later DELETE address.
  const std::string bo = invited.data["members"][0]["id"];
  EXPECT_EQ(invited.data["members"][0]["role"], "viewer");
  EXPECT_EQ(
      call("PATCH", base + "/shares/" + bo, Json{{"role", "editor"}}).data["members"][0]["role"],
      "editor");
  // Asking for "owner" through the link comes back as "editor", as the next checks show.
  ApiResponse linked =
      call("PATCH", base + "/link", Json{{"linkAccess", "link"}, {"linkRole", "owner"}});
  EXPECT_EQ(linked.data["linkAccess"], "link");
  EXPECT_EQ(linked.data["linkRole"], "editor");

  ApiResponse published = call("POST", base + "/publish", Json{{"published", true}});
  ASSERT_TRUE(published.data["publishedId"].is_string());
  EXPECT_EQ(
      call("PATCH", base + "/publish-settings", Json{{"slug", "field-notes"}}).data["publishedId"],
      "field-notes");
  // A null slug drops the chosen one; the test only checks that the published id is no longer
  // "field-notes".
  ApiResponse random = call("PATCH", base + "/publish-settings", Json{{"slug", nullptr}});
  EXPECT_NE(random.data["publishedId"], "field-notes");
  // The reply reports only whether a password is set, never the password itself.
  EXPECT_EQ(call("PATCH", base + "/publish-settings", Json{{"password", " abc "}})
                .data["publishSettings"]["hasPassword"],
            true);
  EXPECT_EQ(call("PATCH", base + "/publish-settings", Json{{"hideBadge", true}})
                .data["publishSettings"]["hideBadge"],
            true);
  EXPECT_EQ(call("DELETE", base + "/shares/" + bo).data["members"], Json::array());
  EXPECT_EQ(call("POST", base + "/publish", Json{{"published", false}}).data["publishedId"],
            nullptr);
}

TEST_F(FakeSharingTest, RefusalsCarryTheirCodes) {
  // A second published document takes the slug "taken", so the SLUG_TAKEN case below collides with
  // it. The test's own document is published too before the cases run.
  ApiResponse other = call("POST", "", Json{{"title", "Other"}});
  const std::string other_base = "/" + other.data["id"].get<std::string>();
  call("POST", other_base + "/publish", Json{{"published", true}});
  ASSERT_EQ(call("PATCH", other_base + "/publish-settings", Json{{"slug", "taken"}}).status, 200);
  call("POST", base + "/publish", Json{{"published", true}});

  struct Case {
    const char* method;
    std::string path;
    Json body;
    int status;
    const char* code;
  };
  // All cases go to the same document, and each one expects a refusal.
  const std::vector<Case> cases = {
      {"POST",
       "/shares",
       {{"email", "nobody@example.com"}, {"role", "viewer"}},
       404,
       "USER_NOT_FOUND"},
      {"POST",
       "/shares",
       {{"email", "ada@example.com"}, {"role", "viewer"}},
       400,
       "CANNOT_SHARE_WITH_OWNER"},
      {"POST",
       "/shares",
       {{"email", "bo@example.com"}, {"role", "owner"}},
       400,
       "VALIDATION_ERROR"},
      {"PATCH", "/publish-settings", {{"slug", "No_Caps"}}, 400, "INVALID_SLUG"},
      {"PATCH", "/publish-settings", {{"slug", "ab"}}, 400, "INVALID_SLUG"},
      {"PATCH", "/publish-settings", {{"slug", "taken"}}, 409, "SLUG_TAKEN"},
      {"PATCH", "/publish-settings", {{"password", "abc"}}, 400, "VALIDATION_ERROR"},
      {"PATCH",
       "/publish-settings",
       {{"slug", "two"}, {"hideBadge", true}},
       400,
       "VALIDATION_ERROR"},
  };
  for (const Case& c : cases) {
    ApiResponse answer = call(c.method, base + c.path, c.body);
    // The path and body are streamed into each failure message so a failing case can be told apart
    // in the loop.
    EXPECT_EQ(answer.status, c.status) << c.path << " " << dump_json(c.body);
    EXPECT_EQ(answer.data["error"]["code"], c.code) << c.path << " " << dump_json(c.body);
  }

  // A plan with no collaborator seats and the free tier turns invites into LIMIT_REACHED and
  // custom slugs or a hidden badge into PLAN_REQUIRED.
  control({{"plan", {{"maxCollaborators", 0}, {"tier", "free"}}}});
  EXPECT_EQ(call("POST", base + "/shares", Json{{"email", "bo@example.com"}, {"role", "viewer"}})
                .data["error"]["code"],
            "LIMIT_REACHED");
  EXPECT_EQ(call("PATCH", base + "/publish-settings", Json{{"slug", "mine"}}).data["error"]["code"],
            "PLAN_REQUIRED");
  EXPECT_EQ(
      call("PATCH", base + "/publish-settings", Json{{"hideBadge", true}}).data["error"]["code"],
      "PLAN_REQUIRED");
  // Showing the badge again is never a plan feature.
  EXPECT_EQ(call("PATCH", base + "/publish-settings", Json{{"hideBadge", false}}).status, 200);

  // Once blocked, GET still answers and carries the reason, but changing the link or publishing
  // again is refused.
  control({{"blocked", {{"reason", "Reported"}}}});
  EXPECT_EQ(call("GET", base + "/shares").data["blocked"]["reason"], "Reported");
  EXPECT_EQ(call("PATCH", base + "/link", Json{{"linkAccess", "link"}, {"linkRole", "viewer"}})
                .data["error"]["code"],
            "DOCUMENT_BLOCKED");
  // Unpublishing first makes the next call a fresh publish, which is the step the block must
  // refuse.
  call("POST", base + "/publish", Json{{"published", false}});
  EXPECT_EQ(call("POST", base + "/publish", Json{{"published", true}}).data["error"]["code"],
            "DOCUMENT_BLOCKED");
  // An unknown document id is refused with DOCUMENT_NOT_FOUND.
  EXPECT_EQ(call("GET", "/doc_none/shares").data["error"]["code"], "DOCUMENT_NOT_FOUND");
}

}  // namespace
}  // namespace qv
