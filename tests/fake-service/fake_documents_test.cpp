// The fake's document resources, as the page and the upload use them through the proxy.
#include <gtest/gtest.h>

#include "cloud/cloud_testing.h"
#include "cloud/requests.h"
#include "crdt/crdt.h"
#include "crdt/updates_testing.h"
#include "util/base64.h"

namespace qv {
namespace {

// Every test runs as a freshly signed-in user whose fake-issued token is set on the cloud client,
// so each call carries that user's bearer. call prefixes the documents root, so "" is the
// collection and "?view=…" queries it.
class FakeDocumentsTest : public testing::CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    fake::User user = signed_in_user();
    set_access_token(cloud(), fake.issue_access_token(user.id));
  }
  ApiResponse call(const char* method, const std::string& path, std::optional<Json> body = {}) {
    return authorized_request(cloud(), method, "/api/docs-hub/documents" + path, body);
  }
};

// Walks one document through its life: creation with a trimmed title, synced updates and partial
// reads, the stored log, snapshots, a named version, starring, and the trash rules for delete and
// sync.
TEST_F(FakeDocumentsTest, DocumentLifecycleLogAndVersions) {
  ApiResponse created = call("POST", "", Json{{"title", "  Plan "}});
  ASSERT_EQ(created.status, 201);
  const std::string id = created.data["id"];
  EXPECT_EQ(created.data["title"], "Plan");
  const std::string base = "/" + id;

  // Two updates on an empty log make seq 2, and after 1 returns only the second.
  ApiResponse synced = call("POST", base + "/sync",
                            Json{{"after", 0}, {"clientId", "c1"}, {"updates", {"AAA=", "AQI="}}});
  ASSERT_EQ(synced.status, 200);
  EXPECT_EQ(synced.data["seq"], 2);
  EXPECT_EQ(synced.data["updates"].size(), 2u);
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", 1}}).data["updates"][0]["data"], "AQI=");
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", "x"}}).status, 400);
  EXPECT_EQ(fake.document_log(id), (std::vector<std::string>{"AAA=", "AQI="}));

  Json doc = {{"type", "doc"}, {"content", Json::array()}};
  EXPECT_EQ(
      call("POST", base + "/snapshot", Json{{"contentJson", doc}, {"plainText", "a b"}}).status,
      200);
  EXPECT_EQ(call("POST", base + "/snapshot", Json{{"contentJson", {{"type", "p"}}}}).status, 400);
  ApiResponse version = call("POST", base + "/versions", Json{{"name", "First"}});
  ASSERT_EQ(version.status, 201);
  EXPECT_EQ(call("GET", base + "/versions").data["versions"][0]["name"], "First");
  EXPECT_EQ(
      call("GET", base + "/versions/" + version.data["id"].get<std::string>()).data["plainText"],
      "a b");

  EXPECT_EQ(call("POST", base + "/star", Json{{"starred", true}}).data["starred"], true);
  EXPECT_EQ(call("GET", "?view=starred").data["documents"].size(), 1u);
  // Deleting before trashing answers 409. After trashing, the document leaves the default list and
  // appears in the trash view.
  EXPECT_EQ(call("DELETE", base).status, 409);
  EXPECT_EQ(call("POST", base + "/trash").status, 200);
  EXPECT_EQ(call("GET", "?view=trash").data["documents"].size(), 1u);
  EXPECT_EQ(call("GET", "").data["documents"].size(), 0u);
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", 0}, {"updates", {"AAA="}}}).status, 403);
  EXPECT_EQ(call("POST", base + "/restore").status, 200);
  EXPECT_EQ(call("GET", base + "/load").data["document"]["id"], id);
  EXPECT_EQ(call("POST", base + "/trash").status, 200);
  // Once trashed again it can be deleted, after which it is not found.
  EXPECT_EQ(call("DELETE", base).status, 204);
  EXPECT_EQ(call("GET", base).status, 404);
}

// Loading must answer exactly what crdt::merge_updates gives for the same two updates, with seq 2.
TEST_F(FakeDocumentsTest, LoadAnswersTheMergedLogAndVersionsCanBeRenamed) {
  const std::string base =
      "/" + call("POST", "", Json{{"title", "Log"}}).data["id"].get<std::string>();
  using namespace crdt::testing;
  const std::string first = update({{7, 0, {string_item("ab")}}});
  const std::string second = update({{7, 2, {string_item("c", crdt::Id{7, 1})}}});
  ASSERT_EQ(call("POST", base + "/sync",
                 Json{{"after", 0}, {"updates", {base64_encode(first), base64_encode(second)}}})
                .status,
            200);
  ApiResponse loaded = call("GET", base + "/load");
  EXPECT_EQ(loaded.data["seq"], 2);
  std::optional<std::string> state = base64_decode_strict(loaded.data["state"].get<std::string>());
  ASSERT_TRUE(state);
  Result<std::string> expected = crdt::merge_updates({first, second});
  ASSERT_TRUE(expected);
  EXPECT_EQ(*state, *expected);

  // A version made with an empty body starts unnamed. Renaming trims the name and marks the
  // version not automatic, a blank name clears it, and an unknown version id answers 404.
  const std::string vid = call("POST", base + "/versions", Json::object()).data["id"];
  ApiResponse renamed = call("PATCH", base + "/versions/" + vid, Json{{"name", "  Final  "}});
  EXPECT_EQ(renamed.data["name"], "Final");
  EXPECT_EQ(renamed.data["isAuto"], false);
  EXPECT_TRUE(call("PATCH", base + "/versions/" + vid, Json{{"name", " "}}).data["name"].is_null());
  EXPECT_EQ(call("PATCH", base + "/versions/nope", Json{{"name", "x"}}).status, 404);
}

// Covers the comment rules for the document's owner, then checks that another account cannot reach
// the comments at all.
TEST_F(FakeDocumentsTest, CommentThreadsRepliesResolveEditAndDelete) {
  const std::string base =
      "/" + call("POST", "", Json{{"title", "Talk"}}).data["id"].get<std::string>() + "/comments";
  Json anchor = {{"from", {{"assoc", 0}, {"item", {{"client", 1}, {"clock", 0}}}}},
                 {"to", {{"assoc", 0}, {"item", {{"client", 1}, {"clock", 3}}}}}};
  ApiResponse thread =
      call("POST", base, Json{{"content", " Why? "}, {"quote", "the words"}, {"anchor", anchor}});
  ASSERT_EQ(thread.status, 201);
  const std::string id = thread.data["id"];
  // A reply to the thread is accepted. A reply to an unknown parent, blank content, and a quote
  // one over the 1000-character limit are refused.
  EXPECT_EQ(call("POST", base, Json{{"content", "Because."}, {"parentId", id}}).status, 201);
  EXPECT_EQ(call("POST", base, Json{{"content", "x"}, {"parentId", "nope"}}).status, 404);
  EXPECT_EQ(call("POST", base, Json{{"content", "  "}}).status, 400);
  EXPECT_EQ(call("POST", base, Json{{"content", "x"}, {"quote", std::string(1001, 'q')}}).status,
            400);
  EXPECT_EQ(call("POST", base + "/" + id + "/resolve", Json{{"resolved", true}}).status, 200);

  Json listed = call("GET", base).data["comments"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["content"], "Why?");
  EXPECT_EQ(listed[0]["quote"], "the words");
  EXPECT_EQ(listed[0]["anchor"], anchor);
  EXPECT_EQ(listed[0]["isMine"], true);
  // The resolver is the signed-in user from SetUp.
  EXPECT_EQ(listed[0]["resolvedBy"]["name"], "Ada");
  ASSERT_EQ(listed[0]["replies"].size(), 1u);
  const std::string reply = listed[0]["replies"][0]["id"];

  EXPECT_EQ(call("PATCH", base + "/" + reply, Json{{"content", "Edited"}}).status, 200);
  // The deleted reply stays listed and marked while the thread stays resolved, and editing it
  // afterwards answers 404.
  EXPECT_EQ(call("DELETE", base + "/" + reply).status, 204);
  Json after = call("GET", base).data["comments"][0];
  EXPECT_TRUE(after["resolvedAt"].is_string());
  EXPECT_EQ(after["replies"][0]["isDeleted"], true);
  EXPECT_EQ(call("PATCH", base + "/" + reply, Json{{"content", "again"}}).status, 404);

  fake::User eve = fake.add_user("eve2@example.com", "pw", "Eve");
  set_access_token(cloud(), fake.issue_access_token(eve.id));
  // The second account owns no such document, so the comments path answers 404 before any comment
  // route is reached.
  EXPECT_EQ(call("GET", base).status, 404);  // not her document
}

// Another account neither gets the document by id nor sees it in its own list.
TEST_F(FakeDocumentsTest, OtherAccountsDocumentsAreNotFound) {
  const std::string id = call("POST", "", Json{{"title", "Mine"}}).data["id"];
  fake::User eve = fake.add_user("eve@example.com", "pw", "Eve");
  set_access_token(cloud(), fake.issue_access_token(eve.id));
  EXPECT_EQ(call("GET", "/" + id).status, 404);
  EXPECT_EQ(call("GET", "").data["documents"].size(), 0u);
}

}  // namespace
}  // namespace qv
