/*
 * Tests for dispatch_local_api through TestStore's call helpers: how method case, slashes and
 * query strings are read, that anything outside the route table answers the exact 403 "LOCAL_ONLY"
 * text, and fixed routes and ids taken as written. Bodies that are not objects count as no body. A
 * store write failure becomes a 500 with one stderr line and no change to the row.
 */
#include "store/router.h"

#include <gtest/gtest.h>

#include "store/store_testing.h"

namespace qv {
namespace {

using testing::error_code;
using testing::TestStore;

TEST(Router, MethodAndPathForms) {
  TestStore t;
  std::string id = t.create();
  // The method is upper-cased and leading or trailing slashes are dropped, so both forms give
  // byte-identical answers.
  EXPECT_EQ(t.call_text("get", "/documents/"), t.call_text("GET", "documents"));
  // The query string is read: the new document is not trashed, so the trash view lists none.
  EXPECT_EQ(t.call("GET", "documents?view=trash").data["documents"].size(), 0u);
  EXPECT_EQ(t.call("GET", "documents/" + id + "?x=1").status, 200);
  EXPECT_EQ(t.call("GET", "documents//" + id).status, 200);
  // Empty segments from repeated slashes are skipped, whatever the method's case.
  EXPECT_EQ(t.call("gEt", "///documents///" + id + "///").status, 200);
}

TEST(Router, EverythingOutsideTheTableIsLocalOnly) {
  TestStore t;
  std::string id = t.create();
  struct Case {
    const char* method;
    std::string path;
  } cases[] = {
      {"GET", ""},
      {"GET", "///"},
      {"GET", "?view=trash"},
      {"PUT", "documents/" + id},
      {"POST", "documents/" + id},
      {"HEAD", "documents"},
      {"OPTIONS", "documents"},
      {"GET", "documents/" + id + "/shares"},
      {"GET", "Documents"},
      {"POST", "documents/" + id + "/comments"},
      {"DELETE", "documents/" + id + "/versions/v1"},
      {"GET", "documents/" + id + "/sync"},
      {"GET", "me"},
      {"GET", "documents/" + id + "/versions/v/x"},
  };
  // Every case must match the whole serialized answer, not just the status.
  for (const auto& c : cases) {
    EXPECT_EQ(
        t.call_text(c.method, c.path),
        R"({"status":403,"data":{"error":{"code":"LOCAL_ONLY","message":"Available after the document is uploaded to your account"}}})")
        << c.method << " " << c.path;
  }
}

TEST(Router, FixedRoutesAndIdsAsTheyStand) {
  TestStore t;
  std::string id = t.create();
  // A nonexistent id still gets an empty comment list here, not NOT_FOUND.
  EXPECT_EQ(t.call_text("GET", "documents/loc_nobody/comments"),
            R"({"status":200,"data":{"comments":[]}})");
  EXPECT_EQ(
      t.call_text("GET", "me/limits"),
      R"({"status":200,"data":{"customSlug":false,"effectiveMaxVersions":0,"local":true,"maxCollaborators":0,"maxVersions":0,"passwordPublish":false,"removeBadge":false,"tier":"free","versionGraceUntil":null}})");
  // An escaped form of an existing id is looked up undecoded.
  std::string escaped = "%6C" + id.substr(1);
  // The id's first character is swapped for a percent escape; the path is not unescaped, so no
  // document matches.
  EXPECT_EQ(error_code(t.call("GET", "documents/" + escaped)), "NOT_FOUND");
}

TEST(Router, NonObjectBodyIsNoBody) {
  TestStore t;
  // Arrays, numbers, strings and JSON null all create a document with the default title.
  for (const Json& body : {Json::array({1, 2}), Json(5), Json("x"), Json(nullptr)}) {
    ApiResponse r = t.call("POST", "documents", body);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.data["title"], "Untitled document");
  }
}

TEST(Router, StoreFailureIsOneLineAndA500) {
  TestStore t;
  std::string id = t.create();
  // The same file opened read-only: every write fails inside SQLite.
  auto ro = open_store("file:" + t.db_path() + "?mode=ro");
  ASSERT_TRUE(ro.ok()) << ro.error().message;
  std::string before = t.query_text("SELECT title || updated_at FROM documents");
  ::testing::internal::CaptureStderr();
  // Calls dispatch_local_api directly, so the method must already be upper case.
  ApiResponse r = dispatch_local_api(**ro, "PATCH", "documents/" + id, Json{{"title", "new"}});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      serialize_api_response(r),
      R"({"status":500,"data":{"error":{"code":"INTERNAL_ERROR","message":"Local storage error"}}})");
  // rfind at position 0 is a prefix test.
  EXPECT_EQ(err.rfind("[docs-desktop] internal error: ", 0), 0u) << err;
  EXPECT_NE(err.find("readonly"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // The row's title and updated_at are unchanged, so the failed PATCH left no partial write.
  EXPECT_EQ(t.query_text("SELECT title || updated_at FROM documents"), before);
}

}  // namespace
}  // namespace qv
