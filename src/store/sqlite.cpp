/*
 * Wraps SQLite's C calls for Connection, Statement and Transaction. Every Statement::step and
 * every Connection::exec (BEGIN and COMMIT included) first passes through take_injected_fault, so
 * the test seam counts both kinds of step. A Statement keeps a pointer to its Connection to read
 * error messages. A Transaction is begun with exec and rolled back by its destructor unless commit
 * succeeded.
 */
#include "store/sqlite.h"

namespace qv {

Result<Connection> Connection::open(const std::string& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  // SQLITE_OPEN_EXRESCODE is only passed when the running library is new enough to know it;
  // otherwise extended result codes are switched on after opening.
  const bool has_exrescode_flag = sqlite3_libversion_number() >= 3037000;
#ifdef SQLITE_OPEN_EXRESCODE
  if (has_exrescode_flag) flags |= SQLITE_OPEN_EXRESCODE;
#endif
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // sqlite3_open_v2 can hand back a handle even on failure; wrapping it at once makes its Handle
  // close it on every return below.
  Connection conn(raw);  // closes a half-opened connection on every early return
  if (rc != SQLITE_OK) {
    return Error{raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
  }
  if (!has_exrescode_flag) sqlite3_extended_result_codes(raw, 1);
#ifndef SQLITE_OPEN_EXRESCODE
  // When the header lacks the flag, extended codes are always switched on this way.
  sqlite3_extended_result_codes(raw, 1);
#endif
  // Another connection's lock is waited on for up to 5000 ms before a call reports SQLITE_BUSY.
  if (sqlite3_busy_timeout(raw, 5000) != SQLITE_OK) return Error{sqlite3_errmsg(raw)};
  return conn;
}

bool Connection::take_injected_fault() {
  // The hook is moved out and cleared before it runs, so it fires once even if it sets a new hook
  // or steps again.
  if (hook_countdown_ > 0 && --hook_countdown_ == 0) {
    std::function<void()> hook = std::move(hook_);
    hook_ = nullptr;
    hook();
  }
  if (fail_countdown_ <= 0) return false;
  // For example, fail_nth_step(2): the first call goes 2 to 1 and passes, the second goes 1 to 0
  // and fails, and later calls pass while the count stays at 0.
  return --fail_countdown_ == 0;
}

Status Connection::exec(std::string_view sql) {
  // An injected fault returns before SQLite sees the text, so nothing runs.
  if (take_injected_fault()) return Error{"injected fault"};
  std::string text(sql);
  char* raw = nullptr;
  if (sqlite3_exec(get(), text.c_str(), nullptr, nullptr, &raw) != SQLITE_OK) {
    // SQLite's message buffer is released with sqlite3_free when err goes out of scope.
    Handle<char, sqlite3_free> err(raw);
    return Error{err ? std::string(err.get()) : last_error()};
  }
  return ok_status();
}

Result<Statement> Statement::prepare(Connection& conn, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The explicit length means the view need not be NUL-terminated; only the first statement in the
  // text is compiled.
  int rc = sqlite3_prepare_v2(conn.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Error{conn.last_error()};
  }
  return Statement(conn, stmt);
}

Status Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return Error{conn_->last_error()};
  return ok_status();
}

Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may die after binding.
  return check_bind(sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_.get(), index, value));
}

Status Statement::bind(int index, Blob blob) {
  // A zero-length blob is still a BLOB, never NULL (sqlite3_bind_blob64 with a null pointer
  // would bind NULL).
  if (blob.bytes.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_.get(), index, 0));
  return check_bind(sqlite3_bind_blob64(stmt_.get(), index, blob.bytes.data(), blob.bytes.size(),
                                        SQLITE_TRANSIENT));
}

Status Statement::bind(int index, std::nullptr_t) {
  return check_bind(sqlite3_bind_null(stmt_.get(), index));
}

Status Statement::bind(int index, const std::optional<std::string>& text) {
  if (!text) return bind(index, nullptr);
  return bind(index, std::string_view(*text));
}

Result<bool> Statement::step() {
  if (conn_->take_injected_fault()) return Error{"injected fault"};
  // A row and DONE are the only success codes; anything else becomes an error carrying the
  // connection's message.
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Error{conn_->last_error()};
}

Status Statement::run() {
  // Steps until DONE and discards any rows.
  while (true) {
    auto r = step();
    if (!r.ok()) return r.error();
    if (!*r) return ok_status();
  }
}

std::string Statement::column_bytes(int i) const {
  // The column's stored type picks the blob or text accessor, and sqlite3_column_bytes is read
  // after it, so the length matches the returned pointer.
  const void* p = column_type(i) == SQLITE_BLOB
                      ? sqlite3_column_blob(stmt_.get(), i)
                      : static_cast<const void*>(sqlite3_column_text(stmt_.get(), i));
  int n = sqlite3_column_bytes(stmt_.get(), i);
  // NULL and zero-length values both come back as an empty string.
  if (!p || n <= 0) return {};
  return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

Result<Transaction> Transaction::begin_with(Connection& conn, const char* sql) {
  auto status = conn.exec(sql);
  if (!status.ok()) return status.error();
  return Transaction(conn);
}

Result<Transaction> Transaction::begin(Connection& conn) {
  return begin_with(conn, "BEGIN DEFERRED");
}

Result<Transaction> Transaction::begin_immediate(Connection& conn) {
  return begin_with(conn, "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // If SQLite already ended the transaction (autocommit is back on), no ROLLBACK is sent; a failed
  // rollback is ignored.
  if (open_ && !conn_->autocommit())
    sqlite3_exec(conn_->get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
  auto status = conn_->exec("COMMIT");
  // A failed COMMIT leaves open_ set, so the destructor still rolls back.
  if (status.ok()) open_ = false;
  return status;
}

}  // namespace qv
