// Store: the one SQLite connection to "docs.sqlite3", behind one blocking mutex.
//
// Thread rules: every use of the connection holds the lock; users take it around one group of
// statements and release it before any network wait. A failure inside a locked section simply
// releases the lock: the next user takes it as usual.
#pragma once

#include <memory>
#include <string>

#include "store/sqlite.h"
#include "util/mutex.h"
#include "util/result.h"

namespace qv {

class Store {
 public:
  explicit Store(Connection conn) : conn_(std::move(conn)) {}

  // The connection, held under the lock for as long as this value lives.
  class Locked {
   public:
    // lock_ holds the mutex from its initialisation on, which the analysis cannot follow into
    // the member initialisers.
    explicit Locked(Store& store) NO_THREAD_SAFETY_ANALYSIS : lock_(store.mu_),
                                                              conn_(store.conn_) {}
    Connection& conn() { return conn_; }
    Connection* operator->() { return &conn_; }

   private:
    MutexLock lock_;
    Connection& conn_;
  };

  Locked lock() { return Locked(*this); }

 private:
  Mutex mu_;
  Connection conn_ GUARDED_BY(mu_);
};

// Opens (creating when missing) the database at `path` exactly as the program starts it:
// read-write, create, URI, no-mutex, extended result codes, busy timeout 5000 ms, then
// journal_mode 'WAL', foreign_keys 'ON' and the schema batch. The first failure is returned
// with SQLite's message; the connection is closed then.
Result<std::shared_ptr<Store>> open_store(const std::string& path);

}  // namespace qv
