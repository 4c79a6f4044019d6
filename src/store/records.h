// Document and Version: the in-memory forms of one `documents` / `versions` row, read by
// position from a SELECT of DOC_COLUMNS / VERSION_COLUMNS. Plain values, never cached.
//
// Reading rules: a text field needs a TEXT value holding valid UTF-8; an optional text field
// maps NULL to none; an integer field needs an INTEGER; a boolean reads an INTEGER, true when
// not 0. Nothing is converted from another storage class: a row that does not fit is an Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/sqlite.h"
#include "store/store.h"
#include "util/result.h"

namespace qv {

inline constexpr std::string_view DOC_COLUMNS =
    "id, title, excerpt, content_json, plain_text, word_count, starred, created_at, updated_at, "
    "last_edited_at, last_opened_at, trashed_at, cloud_id, cloud_account, uploaded_at";

inline constexpr std::string_view VERSION_COLUMNS =
    "id, name, is_auto, content_json, plain_text, word_count, created_at";

struct Document {
  std::string id;
  std::string title;
  std::string excerpt;
  std::optional<std::string> content_json;
  std::string plain_text;
  int64_t word_count = 0;
  bool starred = false;
  std::string created_at;
  std::string updated_at;
  std::string last_edited_at;
  std::optional<std::string> last_opened_at;
  std::optional<std::string> trashed_at;  // present: in the trash
  std::optional<std::string> cloud_id;
  std::optional<std::string> cloud_account;
  std::optional<std::string> uploaded_at;
};

struct Version {
  std::string id;
  std::optional<std::string> name;
  bool is_auto = false;
  std::optional<std::string> content_json;
  std::string plain_text;
  int64_t word_count = 0;
  std::string created_at;
};

// Column readers with the rules above (also used by other row shapes of the store).
Result<std::string> read_text(const Statement& st, int i);
Result<std::optional<std::string>> read_optional_text(const Statement& st, int i);
Result<int64_t> read_int(const Statement& st, int i);

Result<Document> map_document_row(const Statement& st);
Result<Version> map_version_row(const Statement& st);

// Reads one document under its own hold of the Store lock; none when no row has that id.
Result<std::optional<Document>> get_document(Store& store, std::string_view id);
// The same on a connection the caller already holds.
Result<std::optional<Document>> get_document_locked(Connection& conn, std::string_view id);

}  // namespace qv
