// The page's language as the shell reads it from the web view's local storage, while the web
// view of another program may hold that file open and be writing it.
#include "shell/page_language.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "util/temp_dir_testing.h"

namespace qv {
namespace {

// A local storage file laid out as the web view lays it out, with its items table.
class StorageFile {
 public:
  // `by_origin`: in the layout by origin, else the file named after the page's origin.
  explicit StorageFile(const std::string& webview_dir, const char* journal = "WAL",
                       bool by_origin = false) {
    path_ = by_origin ? std::filesystem::path(webview_dir) / "storage" / "salted-top" /
                            "salted-origin" / "LocalStorage" / "localstorage.sqlite3"
                      : std::filesystem::path(webview_dir) / "localstorage" /
                            "app_localhost_0.localstorage";
    std::filesystem::create_directories(path_.parent_path());
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    exec(std::string("PRAGMA journal_mode=") + journal);
    exec(
        "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, "
        "value BLOB NOT NULL ON CONFLICT FAIL)");
  }
  ~StorageFile() { close(); }

  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
  }
  // Stores `value` as the web view does: its UTF-16 code units, little-endian.
  void set(const std::string& key, const std::u16string& value) {
    std::string bytes;
    for (char16_t unit : value) {
      bytes.push_back(static_cast<char>(unit & 0xff));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    set_bytes(key, bytes);
  }
  void set_bytes(const std::string& key, const std::string& bytes) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO ItemTable VALUES (?1, ?2)", -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  void close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

TEST(PageLanguage, IsTheChoiceThePageStored) {
  struct Case {
    const char* name;
    std::string bytes;  // as stored
    std::string read;
  } cases[] = {
      {"French", std::string("f\0r\0", 4), "fr"},
      {"Japanese, the page's own code", std::string("j\0p\0", 4), "jp"},
      {"an unknown code", std::string("d\0e\0", 4), ""},
      {"a code in capitals", std::string("F\0R\0", 4), ""},
      {"UTF-8 instead of UTF-16", "fr", ""},
      {"an odd number of bytes", std::string("f\0r", 3), ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    StorageFile file(dir.path());
    file.set("other", u"value");
    file.set_bytes(std::string(kPageLanguageKey), c.bytes);
    EXPECT_EQ(stored_page_language(dir.path()), c.read);
    file.close();
    EXPECT_EQ(stored_page_language(dir.path()), c.read) << "once its program has closed it";
  }
}

TEST(PageLanguage, IsReadBesideAWriterWithoutTouchingItsFile) {
  testing::TempDir dir;
  StorageFile file(dir.path());
  file.set(std::string(kPageLanguageKey), u"ko");
  // The running program's web view in the middle of a change that it has not committed.
  file.exec("BEGIN IMMEDIATE");
  file.set(std::string(kPageLanguageKey), u"ta");
  auto size = std::filesystem::file_size(file.path());
  EXPECT_EQ(stored_page_language(dir.path()), "ko");
  file.exec("COMMIT");  // the writer is not in the way of the reader, nor the reader of it
  EXPECT_EQ(stored_page_language(dir.path()), "ta");
  EXPECT_EQ(std::filesystem::file_size(file.path()), size);

  // A writer in the middle of a change of a file without a write-ahead log holds it locked: the
  // reader gives up soon instead of waiting for it.
  testing::TempDir other;
  StorageFile locked(other.path(), "DELETE");
  locked.set(std::string(kPageLanguageKey), u"te");
  locked.exec("BEGIN EXCLUSIVE");
  locked.set(std::string(kPageLanguageKey), u"mr");
  EXPECT_EQ(stored_page_language(other.path()), "");
  locked.exec("COMMIT");
  EXPECT_EQ(stored_page_language(other.path()), "mr");
}

TEST(PageLanguage, WithoutAStoredChoiceFollowsTheLocaleAsThePageDoes) {
  struct Case {
    const char* locale;
    const char* code;
  } cases[] = {
      {"fr_FR.UTF-8", "fr"}, {"ja_JP.UTF-8", "jp"}, {"pt_BR", "pt"}, {"ta_IN.utf8@x", "ta"},
      {"en", "en"},          {"ES-es", "es"},       {"C", ""},       {"C.UTF-8", ""},
      {"POSIX", ""},         {"de_DE.UTF-8", ""},   {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language_of_locale(c.locale), c.code) << c.locale;
  }
  testing::TempDir laid_out;
  StorageFile by_origin(laid_out.path(), "WAL", true);
  by_origin.set(std::string(kPageLanguageKey), u"bn");
  EXPECT_EQ(stored_page_language(laid_out.path()), "bn");

  testing::TempDir empty;
  EXPECT_EQ(stored_page_language(empty.path()), "");
  EXPECT_EQ(page_language(empty.path()), "en");  // the tests run in the "C" locale
  StorageFile file(empty.path());
  file.set(std::string(kPageLanguageKey), u"th");
  EXPECT_EQ(page_language(empty.path()), "th");
}

}  // namespace
}  // namespace qv
