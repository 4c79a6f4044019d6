#include "shell/page_language.h"

#include <sqlite3.h>

#include <array>
#include <clocale>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/app_scheme.h"
#include "util/handle.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 13> kCodes = {"en", "ko", "jp", "es", "fr", "pt", "id",
                                                     "th", "hi", "bn", "ta", "te", "mr"};

// How long a read waits for a writer that holds the file (the running program's web view).
constexpr int kBusyWaitMs = 100;

using Database = Handle<sqlite3, sqlite3_close_v2>;
using Query = Handle<sqlite3_stmt, sqlite3_finalize>;

// The web view's local storage files of the program's page. The web view keeps one file per
// origin: named after it in "localstorage/" under its data folder (the page's origin is the
// program's scheme on "localhost"), or, where the engine lays its storage out by origin, in
// "storage/<top origin>/<origin>/LocalStorage/"; the program's web view only ever stores for
// its own page.
std::vector<std::filesystem::path> storage_files(const std::string& webview_data_dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::path base(webview_data_dir);
  std::filesystem::path named =
      base / "localstorage" / (std::string(kAppScheme) + "_localhost_0.localstorage");
  if (std::filesystem::is_regular_file(named, ec)) files.push_back(named);
  for (const auto& top : std::filesystem::directory_iterator(base / "storage", ec)) {
    if (!top.is_directory(ec)) continue;
    for (const auto& origin : std::filesystem::directory_iterator(top.path(), ec)) {
      std::filesystem::path file = origin.path() / "LocalStorage" / "localstorage.sqlite3";
      if (std::filesystem::is_regular_file(file, ec)) files.push_back(file);
    }
  }
  return files;
}

// Opens `file` for reading only; `as_it_lies` reads the file without its log and locks.
Database open_for_reading(const std::filesystem::path& file, bool as_it_lies) {
  std::string uri = "file:" + file.string() + (as_it_lies ? "?mode=ro&immutable=1" : "?mode=ro");
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &raw,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) return Database();
  sqlite3_busy_timeout(db.get(), kBusyWaitMs);
  return db;
}

// The stored value of `key` in one local storage file, as it is committed; empty when it cannot
// be read. Its items are UTF-16 (little-endian) text; only short ASCII values can be language
// codes, and anything else is taken as none.
std::string stored_value(const std::filesystem::path& file, std::string_view key, bool as_it_lies) {
  Database db = open_for_reading(file, as_it_lies);
  if (!db) return {};
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT value FROM ItemTable WHERE key = ?1", -1, &raw,
                         nullptr) != SQLITE_OK) {
    return {};
  }
  Query query(raw);
  sqlite3_bind_text(raw, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(raw) != SQLITE_ROW) return {};
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(raw, 0));
  int size = sqlite3_column_bytes(raw, 0);
  if (!bytes || size % 2 != 0 || size > 16) return {};
  std::string text;
  for (int i = 0; i < size; i += 2) {
    if (bytes[i + 1] != 0 || bytes[i] == 0 || bytes[i] >= 0x80) return {};
    text.push_back(static_cast<char>(bytes[i]));
  }
  return text;
}

// A file with a write-ahead log whose log is gone (no program has it open) cannot always be read
// without writing beside it; it is then read as it lies, which is all of it.
std::string stored_value(const std::filesystem::path& file, std::string_view key) {
  std::string value = stored_value(file, key, false);
  std::error_code ec;
  if (value.empty() && !std::filesystem::exists(file.string() + "-wal", ec) &&
      !std::filesystem::exists(file.string() + "-journal", ec)) {
    value = stored_value(file, key, true);
  }
  return value;
}

}  // namespace

bool is_page_language(std::string_view code) {
  for (std::string_view known : kCodes) {
    if (code == known) return true;
  }
  return false;
}

std::string stored_page_language(const std::string& webview_data_dir) {
  for (const auto& file : storage_files(webview_data_dir)) {
    std::string code = stored_value(file, kPageLanguageKey);
    if (is_page_language(code)) return code;
  }
  return {};
}

std::string language_of_locale(std::string_view locale) {
  std::size_t end = locale.find_first_of("_-.@");
  std::string primary(locale.substr(0, end));
  for (char& c : primary) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (primary == "ja") primary = "jp";  // the page's code for Japanese
  return is_page_language(primary) ? primary : std::string();
}

std::string page_language(const std::string& webview_data_dir) {
  std::string stored = stored_page_language(webview_data_dir);
  if (!stored.empty()) return stored;
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  std::string code = language_of_locale(locale ? locale : "");
  return code.empty() ? "en" : code;
}

}  // namespace qv
