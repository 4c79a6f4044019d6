/*
 * Tests for GET documents through a TestStore: paging by limit and cursor, how unusable parameters
 * fall back, the views, literal search over title and plain text, and the members of summary and
 * detail JSON. make_docs gives each document a distinct edit time and clears its open time, so the
 * order follows the document's number.
 */
#include <gtest/gtest.h>

#include "store/store_testing.h"

namespace qv {
namespace {

using testing::TestStore;

// Documents whose edit times increase with their number, so "recent" lists newest first.
std::vector<std::string> make_docs(TestStore& t, int n, const std::string& prefix = "doc") {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    std::string id = t.create(prefix + std::to_string(i));
    char when[32];
    // The stamp's minutes and seconds come from i, so each later document is edited later.
    std::snprintf(when, sizeof when, "2026-01-01T00:%02d:%02d.000Z", i / 60, i % 60);
    // last_opened_at is cleared, so the "recent" view orders by last_edited_at alone.
    t.exec("UPDATE documents SET last_edited_at = '" + std::string(when) +
           "', last_opened_at = NULL WHERE id = '" + id + "'");
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> titles(const ApiResponse& r) {
  std::vector<std::string> out;
  for (const auto& d : r.data["documents"]) out.push_back(d["title"]);
  return out;
}

TEST(ListDocuments, DefaultPageAndCursor) {
  TestStore t;
  // 31 documents exceed the default limit of 30.
  make_docs(t, 31);
  ApiResponse first = t.call("GET", "documents");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.data["documents"].size(), 30u);
  // A 31st row came back, so nextCursor is cursor + limit = "30".
  EXPECT_EQ(first.data["nextCursor"], "30");
  EXPECT_EQ(titles(first).front(), "doc30");
  ApiResponse second = t.call("GET", "documents?cursor=30");
  // The second page holds only the oldest document and has no further cursor.
  EXPECT_EQ(titles(second), std::vector<std::string>{"doc0"});
  EXPECT_TRUE(second.data["nextCursor"].is_null());
}

TEST(ListDocuments, LimitAndCursorRules) {
  TestStore t;
  make_docs(t, 120);
  // limit is clamped to 1..100. A non-decimal, empty or overflowing limit falls back to 30. "%2B7"
  // decodes to "+7", which parse_decimal accepts, but a raw "+" decodes to a space and " 7" is
  // refused. A negative cursor clamps to 0, an invalid one becomes 0, and a cursor past the end
  // gives an empty page.
  struct Case {
    const char* query;
    std::size_t count;
    const char* first;
  } cases[] = {
      {"limit=0", 1, "doc119"},
      {"limit=-5", 1, "doc119"},
      {"limit=1000", 100, "doc119"},
      {"limit=5.0", 30, "doc119"},
      {"limit=-", 30, "doc119"},
      {"limit=", 30, "doc119"},
      {"limit=%2B7", 7, "doc119"},
      {"limit=+7", 30, "doc119"},  // "+" is a space before the integer rule sees it
      {"limit=%207", 30, "doc119"},
      {"limit=99999999999999999999", 30, "doc119"},
      {"limit=5&limit=x", 30, "doc119"},  // a later invalid value falls back to the default
      {"cursor=-3&limit=2", 2, "doc119"},
      {"cursor=abc&limit=2", 2, "doc119"},
      {"cursor=2&limit=2", 2, "doc117"},
      {"cursor=9223372036854775807", 0, nullptr},
      {"cursor=500", 0, nullptr},
  };
  for (const auto& c : cases) {
    ApiResponse r = t.call("GET", std::string("documents?") + c.query);
    ASSERT_EQ(r.status, 200) << c.query;
    EXPECT_EQ(r.data["documents"].size(), c.count) << c.query;
    if (c.first) {
      EXPECT_EQ(titles(r).front(), c.first) << c.query;
    }
  }
}

TEST(ListDocuments, ViewsAndTrash) {
  TestStore t;
  auto ids = make_docs(t, 3);
  ASSERT_EQ(t.call("POST", "documents/" + ids[0] + "/star", Json{{"starred", true}}).status, 200);
  ASSERT_EQ(t.call("POST", "documents/" + ids[1] + "/star", Json{{"starred", true}}).status, 200);
  ASSERT_EQ(t.call("POST", "documents/" + ids[1] + "/trash").status, 200);
  ASSERT_EQ(t.call("POST", "documents/" + ids[2] + "/trash").status, 200);
  // doc2's trash time is moved earlier, so the trash view, newest trashed first, lists doc1 before
  // doc2.
  t.exec("UPDATE documents SET trashed_at = '2020-01-01T00:00:00.000Z' WHERE id = '" + ids[2] +
         "'");
  EXPECT_EQ(titles(t.call("GET", "documents?view=starred")), std::vector<std::string>{"doc0"});
  EXPECT_EQ(titles(t.call("GET", "documents?view=trash")),
            (std::vector<std::string>{"doc1", "doc2"}));
  // View names are case-sensitive: "Trash" falls back to "recent", which lists only the one
  // untrashed document.
  EXPECT_EQ(titles(t.call("GET", "documents?view=Trash")), std::vector<std::string>{"doc0"});
  EXPECT_EQ(titles(t.call("GET", "documents?view=owned")), std::vector<std::string>{"doc0"});
  // Parameter names are decoded before matching ("%76" is "v"), and "shared" gets the fixed empty
  // answer.
  EXPECT_EQ(t.call_text("GET", "documents?%76iew=shared"),
            R"({"status":200,"data":{"documents":[],"nextCursor":null}})");
}

TEST(ListDocuments, RecentUsesLastOpened) {
  TestStore t;
  auto ids = make_docs(t, 3);
  // Opening sets last_opened_at, which "recent" orders by ahead of last_edited_at.
  ASSERT_EQ(t.call("GET", "documents/" + ids[0]).status, 200);  // opening makes it the most recent
  EXPECT_EQ(titles(t.call("GET", "documents")).front(), "doc0");
}

TEST(ListDocuments, SearchIsLiteral) {
  TestStore t;
  for (const char* title : {"100% sure", "a_b", "axb", "back\\slash", "Plain"}) t.create(title);
  // "%", "_" and "\" are escaped in the LIKE pattern, so each matches only itself. ASCII case is
  // ignored by LIKE, so "PLAIN" finds "Plain". A query that trims to empty matches every document.
  struct Case {
    const char* q;
    std::vector<std::string> found;
  } cases[] = {
      {"%25", {"100% sure"}},
      {"_", {"a_b"}},
      {"%5C", {"back\\slash"}},
      {"PLAIN", {"Plain"}},
      {"+sure+", {"100% sure"}},  // "+" is a space, trimmed away
      {"%20%20", {"100% sure", "a_b", "axb", "back\\slash", "Plain"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    auto got = titles(t.call("GET", std::string("documents?limit=100&q=") + c.q));
    // Both sides are sorted, because the order depends on creation times rather than on the query.
    std::sort(got.begin(), got.end());
    auto want = c.found;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.q;
  }
}

TEST(ListDocuments, SearchUsesFirstHundredCharactersAndPlainText) {
  TestStore t;
  std::string id = t.create("title");
  ASSERT_EQ(t.call("POST", "documents/" + id + "/snapshot",
                   Json{{"contentJson", {{"type", "doc"}}},
                        {"plainText", std::string(100, 'x') + "tail"}})
                .status,
            200);
  // The query is cut to its first 100 characters, so the y's drop and the 100 x's match the plain
  // text.
  std::string q150 = std::string(100, 'x') + std::string(50, 'y');
  EXPECT_EQ(t.call("GET", "documents?q=" + q150).data["documents"].size(), 1u);
  // The title does not contain "xtail", so this match comes from plain_text.
  EXPECT_EQ(t.call("GET", "documents?q=xtail").data["documents"].size(), 1u);
}

TEST(DocumentJson, SummaryKeysAndConstants) {
  TestStore t;
  std::string id = t.create("T");
  std::string text = t.call_text("GET", "documents");
  Json doc = t.call("GET", "documents").data["documents"][0];
  std::vector<std::string> keys;
  // The members appear in sorted order, which this list follows.
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"createdAt", "excerpt", "id", "isPublished", "lastEditedAt",
                                      "lastOpenedAt", "linkAccess", "local", "owner", "role",
                                      "starred", "title", "trashedAt", "updatedAt", "wordCount"}));
  EXPECT_NE(
      text.find(
          R"("local":{"cloudAccount":null,"cloudId":null,"uploadedAt":null},"owner":{"id":"local","name":null,"profileImage":null},"role":"owner")"),
      std::string::npos)
      << text;
  Json detail = t.call("GET", "documents/" + id).data;
  for (const char* k : {"blocked", "lastEditedBy", "publishedId"})
    EXPECT_TRUE(detail[k].is_null()) << k;
  EXPECT_EQ(detail["linkRole"], "viewer");
}

}  // namespace
}  // namespace qv
