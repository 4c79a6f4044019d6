/*
 * Turns a SELECT row into a Document or Version by reading each column by position with strict
 * per-type readers. Any other storage class, or text that is not valid UTF-8, becomes an Error.
 * Also fetches one document by id, either under its own lock hold or on a connection the caller
 * already holds.
 */
#include "store/records.h"

#include <string>

#include "util/text.h"

namespace qv {
namespace {

// Any type code outside the four listed, including SQLITE_NULL, reads as "Null".
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// For example, a TEXT value in column 5 read as an integer gives "Invalid column type Text at
// index: 5".
Error invalid_column(const Statement& st, int i) {
  return Error{std::string("Invalid column type ") + storage_class_name(st.column_type(i)) +
               " at index: " + std::to_string(i)};
}

}  // namespace

Result<std::string> read_text(const Statement& st, int i) {
  // column_bytes is read only after the type check, so a BLOB is rejected here instead of being
  // returned as text.
  if (st.column_type(i) != SQLITE_TEXT) return invalid_column(st, i);
  std::string text = st.column_bytes(i);
  if (!is_valid_utf8(text)) {
    return Error{"Invalid UTF-8 sequence in column " + std::to_string(i)};
  }
  return text;
}

Result<std::optional<std::string>> read_optional_text(const Statement& st, int i) {
  // NULL is checked first, so only NULL becomes none; any other non-TEXT value still fails in
  // read_text.
  if (st.column_type(i) == SQLITE_NULL) return std::optional<std::string>{};
  QV_TRY_ASSIGN(std::string text, read_text(st, i));
  return std::optional<std::string>(std::move(text));
}

Result<int64_t> read_int(const Statement& st, int i) {
  if (st.column_type(i) != SQLITE_INTEGER) return invalid_column(st, i);
  return st.column_int64(i);
}

// The column order must match DOC_COLUMNS exactly. The first column that fails stops the mapping,
// and its Error is returned.
Result<Document> map_document_row(const Statement& st) {
  Document d;
  QV_TRY_ASSIGN(d.id, read_text(st, 0));
  QV_TRY_ASSIGN(d.title, read_text(st, 1));
  QV_TRY_ASSIGN(d.excerpt, read_text(st, 2));
  QV_TRY_ASSIGN(d.content_json, read_optional_text(st, 3));
  QV_TRY_ASSIGN(d.plain_text, read_text(st, 4));
  QV_TRY_ASSIGN(d.word_count, read_int(st, 5));
  QV_TRY_ASSIGN(int64_t starred, read_int(st, 6));
  // Any nonzero integer, such as 2, reads as starred.
  d.starred = starred != 0;
  QV_TRY_ASSIGN(d.created_at, read_text(st, 7));
  QV_TRY_ASSIGN(d.updated_at, read_text(st, 8));
  QV_TRY_ASSIGN(d.last_edited_at, read_text(st, 9));
  QV_TRY_ASSIGN(d.last_opened_at, read_optional_text(st, 10));
  QV_TRY_ASSIGN(d.trashed_at, read_optional_text(st, 11));
  QV_TRY_ASSIGN(d.cloud_id, read_optional_text(st, 12));
  QV_TRY_ASSIGN(d.cloud_account, read_optional_text(st, 13));
  QV_TRY_ASSIGN(d.uploaded_at, read_optional_text(st, 14));
  return d;
}

Result<Version> map_version_row(const Statement& st) {
  Version v;
  QV_TRY_ASSIGN(v.id, read_text(st, 0));
  QV_TRY_ASSIGN(v.name, read_optional_text(st, 1));
  QV_TRY_ASSIGN(int64_t is_auto, read_int(st, 2));
  v.is_auto = is_auto != 0;
  QV_TRY_ASSIGN(v.content_json, read_optional_text(st, 3));
  QV_TRY_ASSIGN(v.plain_text, read_text(st, 4));
  QV_TRY_ASSIGN(v.word_count, read_int(st, 5));
  QV_TRY_ASSIGN(v.created_at, read_text(st, 6));
  return v;
}

// The id is bound as a parameter and only the first row is read. A missing row is none, not an
// Error.
Result<std::optional<Document>> get_document_locked(Connection& conn, std::string_view id) {
  QV_TRY_ASSIGN(Statement st, Statement::prepare(conn, "SELECT " + std::string(DOC_COLUMNS) +
                                                           " FROM documents WHERE id = ?1"));
  QV_TRY_STATUS(st.bind_all(id));
  QV_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<Document>{};
  QV_TRY_ASSIGN(Document d, map_document_row(st));
  return std::optional<Document>(std::move(d));
}

Result<std::optional<Document>> get_document(Store& store, std::string_view id) {
  auto held = store.lock();
  return get_document_locked(held.conn(), id);
}

}  // namespace qv
