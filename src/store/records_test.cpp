/*
 * Checks the schema and the row readers against a TestStore. Reopening keeps data and WAL mode,
 * and a row inserted with only its required columns reads as defaults. Values of the wrong storage
 * class make the read fail. Deleting a document cascades to its versions and updates, and a
 * version for an unknown document is refused.
 */
#include "store/records.h"

#include <gtest/gtest.h>

#include "store/store_testing.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using testing::TestStore;

TEST(Schema, SecondOpenKeepsEverything) {
  TestStore t;
  std::string id = t.create("kept");
  // A second open_store on the same file must succeed and still see the row written through the
  // first store.
  auto again = open_store(t.db_path());
  ASSERT_TRUE(again.ok()) << again.error().message;
  auto doc = get_document(**again, id);
  ASSERT_QV_OK(doc);
  ASSERT_TRUE(doc->has_value());
  EXPECT_EQ((*doc)->title, "kept");
  EXPECT_EQ(t.query_text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'versions_doc'"), 1);
}

TEST(Records, MinimalRowReadsDefaults) {
  TestStore t;
  t.exec(
      "INSERT INTO documents (id, title, created_at, updated_at, last_edited_at) VALUES "
      "('d1', 't', 'c', 'u', 'e')");
  auto doc = get_document(t.store(), "d1");
  ASSERT_TRUE(doc.ok() && doc->has_value());
  const Document& d = **doc;
  EXPECT_EQ(d.excerpt, "");
  EXPECT_EQ(d.plain_text, "");
  EXPECT_EQ(d.word_count, 0);
  EXPECT_FALSE(d.starred);
  EXPECT_FALSE(d.content_json || d.last_opened_at || d.trashed_at || d.cloud_id ||
               d.cloud_account || d.uploaded_at);
}

TEST(Records, NoConversionBetweenStorageClasses) {
  TestStore t;
  std::string id = t.create();
  // 2 is an INTEGER, so it is accepted and reads as true; only the storage class is checked, not
  // the value.
  t.exec("UPDATE documents SET starred = 2 WHERE id = '" + id + "'");
  auto starred = get_document(t.store(), id);
  ASSERT_QV_OK(starred);
  EXPECT_TRUE((*starred)->starred);

  struct Case {
    const char* update;
  } cases[] = {
      {"word_count = 'three'"},              // text in an integer column
      {"excerpt = X'41'"},                   // a blob in a text column
      {"last_opened_at = X'35'"},            // a blob in an optional text column
      {"plain_text = CAST(X'FF' AS TEXT)"},  // text that is not UTF-8
  };
  for (const auto& c : cases) {
    // Each case gets its own store, so one broken row cannot affect the next case.
    TestStore fresh;
    std::string doc_id = fresh.create();
    fresh.exec(std::string("UPDATE documents SET ") + c.update + " WHERE id = '" + doc_id + "'");
    auto read = get_document(fresh.store(), doc_id);
    EXPECT_FALSE(read.ok()) << c.update;
  }
}

TEST(Schema, CascadesAndForeignKeys) {
  TestStore t;
  std::string id = t.create();
  ASSERT_EQ(t.call("POST", "documents/" + id + "/versions").status, 201);
  t.exec("INSERT INTO doc_updates (doc_id, seq, client_id, data) VALUES ('" + id +
         "', 1, 'c', X'00')");
  t.exec("DELETE FROM documents WHERE id = '" + id + "'");
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM versions"), 0);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
  // Inserting a version for a document that does not exist must throw from exec, which shows that
  // foreign keys are enforced on this connection.
  EXPECT_THROW(t.exec("INSERT INTO versions (id, doc_id, created_at) VALUES ('v', 'nobody', 'x')"),
               std::exception);
}

}  // namespace
}  // namespace qv
