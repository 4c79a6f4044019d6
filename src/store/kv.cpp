/*
 * Reads, upserts and deletes rows of the kv table. Each function holds the Store lock for its
 * whole single statement and binds keys and values as parameters. Reads go through read_value, and
 * kv_get turns its errors into an empty result.
 */
#include "store/kv.h"

namespace qv {

namespace {

// Returns none when there is no row and the first column's bytes otherwise. A failure in prepare,
// bind or step returns early as an Error.
Result<std::optional<std::string>> read_value(Connection& conn, std::string_view key) {
  QV_TRY_ASSIGN(Statement stmt, Statement::prepare(conn, "SELECT value FROM kv WHERE key = ?1"));
  QV_TRY_STATUS(stmt.bind_all(key));
  QV_TRY_ASSIGN(bool has_row, stmt.step());
  if (!has_row) return std::optional<std::string>();
  return std::optional<std::string>(stmt.column_bytes(0));
}

}  // namespace

// Errors are folded into nullopt, so a caller cannot tell a failed read from a missing key.
std::optional<std::string> kv_get(Store& store, std::string_view key) {
  auto locked = store.lock();
  auto value = read_value(locked.conn(), key);
  if (!value.ok()) return std::nullopt;
  return std::move(value).value();
}

Status kv_set(Store& store, std::string_view key, std::string_view value) {
  auto locked = store.lock();
  QV_TRY_ASSIGN(Statement stmt,
                Statement::prepare(locked.conn(),
                                   "INSERT INTO kv(key, value) VALUES (?1, ?2) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
  QV_TRY_STATUS(stmt.bind_all(key, value));
  return stmt.run();
}

Status kv_delete(Store& store, std::string_view key) {
  auto locked = store.lock();
  QV_TRY_ASSIGN(Statement stmt, Statement::prepare(locked.conn(), "DELETE FROM kv WHERE key = ?1"));
  QV_TRY_STATUS(stmt.bind_all(key));
  return stmt.run();
}

}  // namespace qv
