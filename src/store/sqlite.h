// Thin RAII over SQLite's C interface: one Connection, Statements prepared per use and finalised
// when they go out of scope (there is no statement cache), and a Transaction that rolls back
// unless committed. Every failure comes back as an Error carrying SQLite's message.
//
// Thread rules: a Connection is opened without SQLite's own mutex; it must only be used by the
// thread that holds the Store lock (store.h).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/handle.h"
#include "util/result.h"

namespace qv {

// Bytes bound or read as a BLOB (as opposed to TEXT).
struct Blob {
  std::string_view bytes;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}

  // Read-write, create, URI and no-mutex; extended result codes; busy timeout 5000 ms.
  static Result<Connection> open(const std::string& path);

  sqlite3* get() const { return db_.get(); }
  // Runs one or more statements with no parameters and no rows of interest.
  Status exec(std::string_view sql);
  int64_t changes() const { return sqlite3_changes64(get()); }
  bool autocommit() const { return sqlite3_get_autocommit(get()) != 0; }
  std::string last_error() const { return db_ ? sqlite3_errmsg(get()) : "no database connection"; }

  // Fault seam for tests: when set to n, the nth statement step from now fails (n = 1: the very
  // next one; 0 clears it). Production code never sets it. A step is one Statement::step() or one
  // exec() (BEGIN and COMMIT included).
  void fail_nth_step(int n) { fail_countdown_ = n; }
  // The same seam's interleaving hook: `hook` runs once, on the stepping thread and with the
  // Store lock held, just before the nth step from now is carried out (so another connection can
  // act at that point, as a second process would); n = 0 clears it. Production code never sets
  // it.
  void before_nth_step(int n, std::function<void()> hook) {
    hook_countdown_ = n;
    hook_ = n > 0 ? std::move(hook) : nullptr;
  }
  // Counts one step against the seam (running the hook when it is due); true when this step must
  // fail.
  bool take_injected_fault();

 private:
  Handle<sqlite3, sqlite3_close_v2> db_;
  int fail_countdown_ = 0;
  int hook_countdown_ = 0;
  std::function<void()> hook_;
};

class Statement {
 public:
  static Result<Statement> prepare(Connection& conn, std::string_view sql);
  Statement(Statement&& other) noexcept = default;
  Statement& operator=(Statement&&) = delete;

  // Binds ?1, ?2, … in order.
  template <class... Args>
  Status bind_all(const Args&... args) {
    int index = 0;
    Status status = ok_status();
    ((status.ok() ? (void)(status = bind(++index, args)) : (void)0), ...);
    return status;
  }
  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Status bind(int index, int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Status bind(int index, Blob blob);
  Status bind(int index, std::nullptr_t);
  Status bind(int index, const std::optional<std::string>& text);

  // true: a row is ready; false: the statement is done.
  Result<bool> step();
  // Steps to the end, expecting no rows of interest.
  Status run();

  int column_type(int i) const { return sqlite3_column_type(stmt_.get(), i); }
  int64_t column_int64(int i) const { return sqlite3_column_int64(stmt_.get(), i); }
  // TEXT or BLOB bytes of a column, as stored.
  std::string column_bytes(int i) const;

 private:
  Statement(Connection& conn, sqlite3_stmt* stmt) : conn_(&conn), stmt_(stmt) {}
  Status check_bind(int rc);
  Connection* conn_;
  Handle<sqlite3_stmt, sqlite3_finalize> stmt_;
};

// BEGIN DEFERRED (begin) or BEGIN IMMEDIATE (begin_immediate) now; ROLLBACK when destroyed
// without a successful commit().
//
// The store file may have a second writer (another process on the same data folder). A
// transaction that reads and then writes on what it read must be begin_immediate(): it takes the
// write lock at once (waiting out the other writer within the busy timeout), so nothing changes
// between its reads and its writes, and it can never fail its first write because another
// connection wrote after its read began. A deferred transaction is for reads that must see one
// state, or for writes that do not depend on an earlier read of it.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn);
  static Result<Transaction> begin_immediate(Connection& conn);
  Transaction(Transaction&& other) noexcept : conn_(other.conn_), open_(other.open_) {
    other.open_ = false;
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  Status commit();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  static Result<Transaction> begin_with(Connection& conn, const char* sql);
  Connection* conn_;
  bool open_ = true;
};

}  // namespace qv
