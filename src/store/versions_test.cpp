/*
 * Tests the snapshot and version endpoints through TestStore against a real database file,
 * checking exact serialized answers and reading stored columns back with SQL. Direct SQL via exec
 * plants rows and timestamps that the API cannot produce, such as past or future
 * last_auto_version_at values, unreadable content and out-of-order creation times.
 */
#include <gtest/gtest.h>

#include "store/store_testing.h"

namespace qv {
namespace {

using testing::error_code;
using testing::TestStore;

// The default content is the smallest body that passes validation: an object whose type is "doc".
Json snapshot_body(const std::string& text, const Json& content = Json{{"type", "doc"}}) {
  return Json{{"contentJson", content}, {"plainText", text}};
}

TEST(Snapshot, ValidatesContentBeforeAnyRead) {
  TestStore t;
  // The five bodies fail in different ways: no body, wrong type string, array, numeric type and a
  // bare string. All are sent to a document that does not exist, which shows validation runs
  // before the lookup.
  for (const Json& body : {Json(nullptr), Json{{"contentJson", {{"type", "paragraph"}}}},
                           Json{{"contentJson", Json::array()}},
                           Json{{"contentJson", {{"type", 1}}}}, Json{{"contentJson", "doc"}}}) {
    EXPECT_EQ(
        t.call_text("POST", "documents/loc_missing/snapshot", body),
        R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"contentJson.type must be \"doc\""}}})");
  }
  EXPECT_EQ(error_code(t.call("POST", "documents/loc_missing/snapshot", snapshot_body("x"))),
            "NOT_FOUND");
  std::string id = t.create();
  ASSERT_EQ(t.call("POST", "documents/" + id + "/trash").status, 200);
  EXPECT_EQ(error_code(t.call("POST", "documents/" + id + "/snapshot", snapshot_body("x"))),
            "DOCUMENT_TRASHED");
}

TEST(Snapshot, StoresContentWordsAndExcerpt) {
  TestStore t;
  std::string id = t.create();
  // Keys are given as z then a, and the stored text below has them sorted, so stored content is
  // re-serialized rather than kept as sent.
  Json content = {{"type", "doc"},
                  {"content", Json::array({{{"type", "paragraph"}}})},
                  {"attrs", {{"z", 1}, {"a", 2}}}};
  ApiResponse r =
      t.call("POST", "documents/" + id + "/snapshot", snapshot_body("  one,\ttwo \n", content));
  ASSERT_EQ(r.status, 200);
  std::string saved = r.data["savedAt"];
  EXPECT_EQ(t.query_text("SELECT content_json FROM documents"),
            R"({"attrs":{"a":2,"z":1},"content":[{"type":"paragraph"}],"type":"doc"})");
  EXPECT_EQ(t.query_text("SELECT plain_text FROM documents"), "  one,\ttwo \n");
  EXPECT_EQ(t.query_text("SELECT word_count || '|' || excerpt FROM documents"), "2|one, two");
  EXPECT_EQ(t.query_text("SELECT last_edited_at FROM documents"), saved);
  EXPECT_EQ(t.query_text("SELECT updated_at FROM documents"), saved);

  std::string words;
  // 200 repetitions make 400 characters; the 160-character excerpt holds 80 "a " pairs and so ends
  // in a space.
  for (int i = 0; i < 200; ++i) words += "a ";
  ASSERT_EQ(t.call("POST", "documents/" + id + "/snapshot", snapshot_body(words)).status, 200);
  std::string excerpt = t.query_text("SELECT excerpt FROM documents");
  EXPECT_EQ(excerpt.size(), 160u);
  EXPECT_EQ(excerpt.back(), ' ');
}

TEST(Snapshot, AutomaticVersionsOncePerInterval) {
  TestStore t;
  std::string id = t.create();
  auto snap = [&](const std::string& text, const Json& content = Json{{"type", "doc"}}) {
    return t.call("POST", "documents/" + id + "/snapshot", snapshot_body(text, content));
  };
  auto versions = [&] { return t.query_int("SELECT COUNT(*) FROM versions WHERE is_auto = 1"); };
  auto set_last = [&](const std::string& when) {
    t.exec("UPDATE documents SET last_auto_version_at = '" + when + "'");
  };

  // The no-break space counts as white space, so neither a version nor a last time is written.
  ASSERT_EQ(snap(" \u00a0 ").status, 200);  // white space only: no decision
  EXPECT_EQ(versions(), 0);
  EXPECT_EQ(t.query_text("SELECT last_auto_version_at FROM documents"), "NULL");

  std::string saved = snap("first").data["savedAt"];
  EXPECT_EQ(versions(), 1);
  // The concatenation reads "1" for a NULL name followed by is_auto 1.
  EXPECT_EQ(t.query_text("SELECT (name IS NULL) || is_auto FROM versions"), "11");
  EXPECT_EQ(t.query_text("SELECT created_at FROM versions"), saved);
  EXPECT_EQ(t.query_text("SELECT last_auto_version_at FROM documents"), saved);

  // The text differs but the interval has not passed, so no version is added.
  ASSERT_EQ(snap("second").status, 200);  // within the interval
  EXPECT_EQ(versions(), 1);

  // The content here equals that of the "first" version, so no insert happens, yet the last time
  // still moves to this save.
  set_last("2000-01-01T00:00:00.000Z");  // due, same content as the newest version: no version
  std::string due = snap("same content").data["savedAt"];
  EXPECT_EQ(versions(), 1);
  EXPECT_EQ(t.query_text("SELECT last_auto_version_at FROM documents"), due);

  set_last("2000-01-01T00:00:00.000Z");  // due, new content: a version
  snap("changed", Json{{"type", "doc"}, {"content", Json::array()}});
  EXPECT_EQ(versions(), 2);

  // A value that does not parse as a time is treated as absent, so the snapshot is due.
  set_last("not a time");  // unreadable counts as absent
  snap("again", Json{{"type", "doc"}, {"x", 1}});
  EXPECT_EQ(versions(), 3);

  // A future last time gives a negative difference, which is never due.
  set_last("2999-01-01T00:00:00.000Z");  // in the future: not due
  snap("future", Json{{"type", "doc"}, {"x", 2}});
  EXPECT_EQ(versions(), 3);
}

TEST(Versions, NamedVersionRenameAndRead) {
  TestStore t;
  std::string id = t.create();
  auto create = [&](const Json& body) {
    return t.call("POST", "documents/" + id + "/versions", body);
  };

  // A null body gives an unnamed version; the detail reads its content back as an empty doc and
  // its plain text as "".
  ApiResponse empty = create(nullptr);
  ASSERT_EQ(empty.status, 201);
  EXPECT_TRUE(empty.data["name"].is_null());
  ApiResponse detail =
      t.call("GET", "documents/" + id + "/versions/" + empty.data["id"].get<std::string>());
  EXPECT_EQ(serialize_api_response(ApiResponse{200, detail.data["contentJson"]}),
            R"({"status":200,"data":{"content":[],"type":"doc"}})");
  EXPECT_EQ(detail.data["plainText"], "");

  // A name that trims to nothing is stored as NULL; 150 characters are cut to 100.
  EXPECT_TRUE(create(Json{{"name", "   "}}).data["name"].is_null());
  EXPECT_EQ(create(Json{{"name", std::string(150, 'n')}}).data["name"], std::string(100, 'n'));

  ASSERT_EQ(t.call("POST", "documents/" + id + "/trash").status, 200);
  // Unlike snapshots, named versions are still accepted for a trashed document.
  EXPECT_EQ(create(Json{{"name", "in trash"}}).status, 201);

  // An automatic version: naming it makes it a named one; clearing the name keeps the flag.
  t.exec(
      "INSERT INTO versions (id, doc_id, is_auto, content_json, created_at) VALUES ('ver_auto', '" +
      id + "', 1, 'not json', '2026-01-01T00:00:00.000Z')");
  // An empty name on an automatic version leaves isAuto true.
  EXPECT_EQ(
      t.call("PATCH", "documents/" + id + "/versions/ver_auto", Json{{"name", ""}}).data["isAuto"],
      true);
  ApiResponse named =
      t.call("PATCH", "documents/" + id + "/versions/ver_auto", Json{{"name", " v1 "}});
  // wordCount reads 0 for the planted row and createdBy is always null.
  EXPECT_EQ(
      serialize_api_response(named),
      R"({"status":200,"data":{"createdAt":"2026-01-01T00:00:00.000Z","createdBy":null,"id":"ver_auto","isAuto":false,"name":"v1","wordCount":0}})");
  // The planted content 'not json' cannot be parsed, so the detail falls back to an empty doc.
  EXPECT_EQ(t.call("GET", "documents/" + id + "/versions/ver_auto").data["contentJson"],
            (Json{{"type", "doc"}, {"content", Json::array()}}));

  std::string other = t.create();
  // The version exists but belongs to id, so reading or renaming it under another document gives
  // NOT_FOUND.
  EXPECT_EQ(error_code(t.call("GET", "documents/" + other + "/versions/ver_auto")), "NOT_FOUND");
  EXPECT_EQ(
      error_code(t.call("PATCH", "documents/" + other + "/versions/ver_auto", Json{{"name", "x"}})),
      "NOT_FOUND");
}

TEST(Versions, ListNewestFirst) {
  TestStore t;
  EXPECT_EQ(error_code(t.call("GET", "documents/loc_missing/versions")), "NOT_FOUND");
  std::string id = t.create();
  EXPECT_EQ(t.call_text("GET", "documents/" + id + "/versions"),
            R"({"status":200,"data":{"autoVersionLimit":null,"versions":[]}})");
  for (const char* when :
       {"2026-01-02T00:00:00.000Z", "2026-01-03T00:00:00.000Z", "2026-01-01T00:00:00.000Z"}) {
    // Rows are inserted out of date order, and each name and id carries its timestamp, so only the
    // ORDER BY sets the list order.
    t.exec("INSERT INTO versions (id, doc_id, name, created_at) VALUES ('ver_" + std::string(when) +
           "', '" + id + "', '" + when + "', '" + when + "')");
  }
  ApiResponse r = t.call("GET", "documents/" + id + "/versions");
  ASSERT_EQ(r.data["versions"].size(), 3u);
  EXPECT_EQ(r.data["versions"][0]["createdAt"], "2026-01-03T00:00:00.000Z");
  EXPECT_EQ(r.data["versions"][2]["createdAt"], "2026-01-01T00:00:00.000Z");
  // List entries carry no contentJson; only the single-version answer adds it.
  EXPECT_FALSE(r.data["versions"][0].contains("contentJson"));
}

}  // namespace
}  // namespace qv
