// The fake's document resources, as the page and the upload use them through the proxy.
#include <gtest/gtest.h>

#include "cloud/cloud_test_fixture.h"
#include "cloud/requests.h"

namespace qv {
namespace {

// Each test starts signed in with a valid access token, so requests reach the fake's document
// routes.
class FakeDocumentsTest : public testing::CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    fake::User user = signed_in_user();
    set_access_token(cloud(), fake.issue_access_token(user.id));
  }
  // Appends `path` to the documents collection path, so "" means the collection itself and
  // "?view=…" a filtered list.
  ApiResponse call(const char* method, const std::string& path, std::optional<Json> body = {}) {
    return authorized_request(cloud(), method, "/api/docs-hub/documents" + path, body);
  }
};

TEST_F(FakeDocumentsTest, DocumentLifecycleLogAndVersions) {
  // The fake trims the title: "  Plan " comes back as "Plan".
  ApiResponse created = call("POST", "", Json{{"title", "  Plan "}});
  ASSERT_EQ(created.status, 201);
  const std::string id = created.data["id"];
  EXPECT_EQ(created.data["title"], "Plan");
  const std::string base = "/" + id;

  // Two updates after position 0 leave the log at seq 2.
  ApiResponse synced = call("POST", base + "/sync",
                            Json{{"after", 0}, {"clientId", "c1"}, {"updates", {"AAA=", "AQI="}}});
  ASSERT_EQ(synced.status, 200);
  EXPECT_EQ(synced.data["seq"], 2);
  EXPECT_EQ(synced.data["updates"].size(), 2u);
  // After 1, only the second update comes back.
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", 1}}).data["updates"][0]["data"], "AQI=");
  // A non-numeric "after" is refused with 400.
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", "x"}}).status, 400);
  EXPECT_EQ(fake.document_log(id), (std::vector<std::string>{"AAA=", "AQI="}));

  Json doc = {{"type", "doc"}, {"content", Json::array()}};
  EXPECT_EQ(
      call("POST", base + "/snapshot", Json{{"contentJson", doc}, {"plainText", "a b"}}).status,
      200);
  // A contentJson whose type is not "doc", with no plainText, is refused with 400.
  EXPECT_EQ(call("POST", base + "/snapshot", Json{{"contentJson", {{"type", "p"}}}}).status, 400);
  ApiResponse version = call("POST", base + "/versions", Json{{"name", "First"}});
  ASSERT_EQ(version.status, 201);
  EXPECT_EQ(call("GET", base + "/versions").data["versions"][0]["name"], "First");
  EXPECT_EQ(
      call("GET", base + "/versions/" + version.data["id"].get<std::string>()).data["plainText"],
      "a b");

  EXPECT_EQ(call("POST", base + "/star", Json{{"starred", true}}).data["starred"], true);
  EXPECT_EQ(call("GET", "?view=starred").data["documents"].size(), 1u);
  // A document not in the trash cannot be deleted: 409.
  EXPECT_EQ(call("DELETE", base).status, 409);
  EXPECT_EQ(call("POST", base + "/trash").status, 200);
  EXPECT_EQ(call("GET", "?view=trash").data["documents"].size(), 1u);
  EXPECT_EQ(call("GET", "").data["documents"].size(), 0u);
  // A trashed document refuses sync with 403 until it is restored.
  EXPECT_EQ(call("POST", base + "/sync", Json{{"after", 0}, {"updates", {"AAA="}}}).status, 403);
  EXPECT_EQ(call("POST", base + "/restore").status, 200);
  EXPECT_EQ(call("GET", base + "/load").data["document"]["id"], id);
  EXPECT_EQ(call("POST", base + "/trash").status, 200);
  // Deleting from the trash gives 204, and the document then reads as 404.
  EXPECT_EQ(call("DELETE", base).status, 204);
  EXPECT_EQ(call("GET", base).status, 404);
}

// The document belongs to the first user; with another user's token it reads as 404, not 403, and
// the list is empty.
TEST_F(FakeDocumentsTest, OtherAccountsDocumentsAreNotFound) {
  const std::string id = call("POST", "", Json{{"title", "Mine"}}).data["id"];
  fake::User eve = fake.add_user("eve@example.com", "pw", "Eve");
  set_access_token(cloud(), fake.issue_access_token(eve.id));
  EXPECT_EQ(call("GET", "/" + id).status, 404);
  EXPECT_EQ(call("GET", "").data["documents"].size(), 0u);
}

}  // namespace
}  // namespace qv
