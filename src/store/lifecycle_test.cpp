/*
 * Drives the document lifecycle routes through TestStore's call helper and checks both answers and
 * stored rows. The tests cover title defaulting, trimming and cutting, last-opened updates, what a
 * copy keeps and what it starts afresh, rollback of failed copies, the order of retitle checks,
 * star validation, and trash, restore and delete.
 */
#include <gtest/gtest.h>

#include "store/store_testing.h"

namespace qv {
namespace {

using testing::error_code;
using testing::TestStore;

TEST(Create, TitleRules) {
  TestStore t;
  std::string astral;
  // Each U+1D400 is one character but four UTF-8 bytes, so 150 of them take 600 bytes yet stay
  // within the 200-character limit and are kept whole.
  for (int i = 0; i < 150; ++i) astral += "\U0001D400";
  // A null body or a non-string title gives the default. Whitespace alone, including the
  // ideographic space U+3000, trims to nothing and also gives the default. The last case is cut
  // after trimming, so 199 'a's, a space and 'b' keep the space.
  struct Case {
    Json body;
    std::string title;
  } cases[] = {
      {nullptr, "Untitled document"},
      {Json{{"title", 5}}, "Untitled document"},
      {Json{{"title", " \u3000 "}}, "Untitled document"},
      {Json{{"title", "  Plan  "}}, "Plan"},
      {Json{{"title", std::string(250, 'a')}}, std::string(200, 'a')},
      {Json{{"title", std::string(1000000, 'x')}}, std::string(200, 'x')},
      {Json{{"title", astral}}, astral},
      {Json{{"title", std::string(199, 'a') + " b"}},
       std::string(199, 'a') + " "},  // cut after trim
  };
  // Whatever the title, every new document starts with lastOpenedAt equal to createdAt, zero words
  // and not starred.
  for (const auto& c : cases) {
    ApiResponse r = t.call("POST", "documents", c.body);
    ASSERT_EQ(r.status, 201);
    EXPECT_EQ(r.data["title"], c.title) << dump_json(c.body);
    EXPECT_EQ(r.data["lastOpenedAt"], r.data["createdAt"]);
    EXPECT_EQ(r.data["wordCount"], 0);
    EXPECT_EQ(r.data["starred"], false);
  }
}

TEST(Open, UpdatesLastOpenedAlsoInTrash) {
  TestStore t;
  std::string id = t.create();
  // The document is marked trashed to show that opening it does not check the trash. The final
  // count shows that opening a missing id adds no row.
  t.exec("UPDATE documents SET last_opened_at = 'old', trashed_at = 'x' WHERE id = '" + id + "'");
  ApiResponse r = t.call("GET", "documents/" + id);
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.data["lastOpenedAt"], "old");
  EXPECT_EQ(error_code(t.call("GET", "documents/loc_missing")), "NOT_FOUND");
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM documents"), 1);
}

TEST(Copy, TakesContentAndStateStartsAfresh) {
  TestStore t;
  std::string long_title(200, 't');
  std::string id = t.create(long_title);
  ASSERT_EQ(t.call("POST", "documents/" + id + "/snapshot",
                   Json{{"contentJson", {{"type", "doc"}}}, {"plainText", "one two"}})
                .status,
            200);
  // Gives the source a star and nonzero base_seq and next_seq. The copy's base_state is the
  // source's full state, here just the two zero bytes since there are no updates. Its sequence
  // counters start at their defaults, 0 and 1, and it is not starred.
  t.exec(
      "UPDATE documents SET starred = 1, base_state = X'0000', base_seq = 4, next_seq = 5 WHERE id "
      "= '" +
      id + "'");
  ApiResponse r = t.call("POST", "documents/" + id + "/copy");
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.data["title"], "Copy of " + long_title);  // the default is not cut
  EXPECT_EQ(r.data["starred"], false);
  EXPECT_EQ(r.data["wordCount"], 2);
  std::string copy = r.data["id"];
  EXPECT_EQ(
      t.query_text("SELECT hex(base_state) || '/' || base_seq || '/' || next_seq || '/' || excerpt "
                   "FROM documents WHERE id = '" +
                   copy + "'"),
      "0000/0/1/one two");
  ApiResponse load = t.call("GET", "documents/" + copy + "/load");
  // "AAA=" is the base64 form of those two zero bytes, and seq 0 matches the copy's fresh
  // base_seq.
  EXPECT_EQ(load.data["state"], "AAA=");
  EXPECT_EQ(load.data["seq"], 0);
  // A supplied title is trimmed and replaces the "Copy of" default.
  EXPECT_EQ(t.call("POST", "documents/" + id + "/copy", Json{{"title", " Mine "}}).data["title"],
            "Mine");
  EXPECT_EQ(error_code(t.call("POST", "documents/loc_missing/copy")), "NOT_FOUND");
}

TEST(Copy, EmptyHistoryGivesNullBase) {
  TestStore t;
  std::string id = t.create();
  std::string copy = t.call("POST", "documents/" + id + "/copy").data["id"];
  // With no stored state, the copy's base_state is bound as NULL rather than as an empty blob, and
  // it is read back here as the text NULL.
  EXPECT_EQ(t.query_text("SELECT base_state FROM documents WHERE id = '" + copy + "'"), "NULL");
}

TEST(Copy, FailureLeavesNoHalfCopy) {
  TestStore t;
  std::string id = t.create();
  // Steps: the source read, BEGIN, the state's two queries, the insert, the update, COMMIT.
  for (int n = 1; n <= 7; ++n) {
    // Each of the seven steps is failed in turn. Every failure, including one after the insert,
    // must give a 500 and leave only the source row.
    t.store().lock()->fail_nth_step(n);
    ApiResponse r = t.call("POST", "documents/" + id + "/copy");
    // Set back to 0 before the count query below runs.
    t.store().lock()->fail_nth_step(0);
    EXPECT_EQ(r.status, 500) << n;
    EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM documents"), 1) << n;
  }
}

TEST(Retitle, ChecksInOrder) {
  TestStore t;
  std::string id = t.create("Before");
  // An empty body keeps the title. Renaming then leaves lastEditedAt unchanged, because retitling
  // writes only title and updated_at.
  ApiResponse kept = t.call("PATCH", "documents/" + id, Json::object());
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.data["title"], "Before");
  std::string edited = kept.data["lastEditedAt"];
  ApiResponse renamed = t.call("PATCH", "documents/" + id, Json{{"title", "After"}});
  EXPECT_EQ(renamed.data["title"], "After");
  EXPECT_EQ(renamed.data["lastEditedAt"], edited);
  // Once the document is trashed, a retitle is refused with DOCUMENT_TRASHED and the stored title
  // stays "After".
  ASSERT_EQ(t.call("POST", "documents/" + id + "/trash").status, 200);
  EXPECT_EQ(error_code(t.call("PATCH", "documents/" + id, Json{{"title", "X"}})),
            "DOCUMENT_TRASHED");
  EXPECT_EQ(t.query_text("SELECT title FROM documents"), "After");
  EXPECT_EQ(error_code(t.call("PATCH", "documents/loc_missing", Json{{"title", "X"}})),
            "NOT_FOUND");
}

TEST(Star, ValidatesBeforeLookingUp) {
  TestStore t;
  std::string id = t.create();
  for (const Json& body : {Json(nullptr), Json{{"starred", "true"}}, Json{{"starred", 1}},
                           Json{{"starred", nullptr}}}) {
    // The missing id still gets a 400 for each non-boolean body, which shows the body is checked
    // before any row is looked up. A boolean body then gives the 404.
    EXPECT_EQ(
        t.call_text("POST", "documents/loc_missing/star", body),
        R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"starred must be a boolean"}}})");
  }
  EXPECT_EQ(error_code(t.call("POST", "documents/loc_missing/star", Json{{"starred", true}})),
            "NOT_FOUND");
  EXPECT_EQ(t.call_text("POST", "documents/" + id + "/star", Json{{"starred", true}}),
            R"({"status":200,"data":{"starred":true}})");
  EXPECT_EQ(t.query_int("SELECT starred FROM documents"), 1);
}

TEST(TrashRestoreDelete, Lifecycle) {
  TestStore t;
  std::string id = t.create();
  // A raw update row shows that deleting the document also removes its doc_updates rows.
  t.exec("INSERT INTO doc_updates VALUES ('" + id + "', 1, 'c', X'00')");
  EXPECT_EQ(
      t.call_text("DELETE", "documents/" + id),
      R"({"status":409,"data":{"error":{"code":"NOT_IN_TRASH","message":"Move the document to trash first"}}})");
  // Restoring a document that is not in the trash still succeeds, since restore only writes NULL
  // to trashed_at.
  ApiResponse restored = t.call("POST", "documents/" + id + "/restore");  // not in the trash: fine
  EXPECT_EQ(restored.status, 200);
  EXPECT_TRUE(restored.data["trashedAt"].is_null());
  ApiResponse trashed = t.call("POST", "documents/" + id + "/trash");
  EXPECT_FALSE(trashed.data["trashedAt"].is_null());
  EXPECT_EQ(t.call_text("DELETE", "documents/" + id), R"({"status":204,"data":null})");
  EXPECT_EQ(error_code(t.call("GET", "documents/" + id)), "NOT_FOUND");
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
  for (const char* route : {"/trash", "/restore"}) {
    EXPECT_EQ(error_code(t.call("POST", std::string("documents/loc_missing") + route)),
              "NOT_FOUND");
  }
  EXPECT_EQ(error_code(t.call("DELETE", "documents/loc_missing")), "NOT_FOUND");
}

}  // namespace
}  // namespace qv
