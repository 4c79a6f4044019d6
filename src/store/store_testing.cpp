/*
 * Builds a throwaway store in a fresh temporary directory and drives it through the same local API
 * entry the program uses, with SQL helpers for set-up and checks. TestStore owns the directory and
 * the Store, and removes both on destruction. SecondWriter opens a second Store on the same
 * database file and uses the first connection's before_nth_step seam to run an action on its own
 * thread just before a chosen statement step. That step is held back until the action ends or its
 * busy handler reports it blocked on the file lock. wait() joins that thread and clears the seam
 * when it never fired.
 */
#include "store/store_testing.h"

#include <chrono>
#include <stdexcept>

namespace qv::testing {

TestStore::TestStore() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qv-store-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a mutable string
  // passed through data(); dir_ is only set after that succeeds.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  auto opened = open_store(db_path());
  if (!opened.ok()) throw std::runtime_error(opened.error().message);
  store_ = *opened;
}

TestStore::~TestStore() {
  // This holder's reference to the store is dropped before the directory goes; the error_code
  // overload of remove_all keeps a failed removal from throwing out of the destructor.
  store_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

ApiResponse TestStore::call(std::string_view method, std::string_view path, const Json& body) {
  return run_local_api(*store_, method, path, body);
}

std::string TestStore::call_text(std::string_view method, std::string_view path, const Json& body) {
  return serialize_api_response(call(method, path, body));
}

std::string TestStore::create(const std::string& title) {
  ApiResponse r = call("POST", "documents", Json{{"title", title}});
  // 201 is the only status taken as success; anything else throws with the answer's data in the
  // message.
  if (r.status != 201) throw std::runtime_error("create failed: " + dump_json(r.data));
  return r.data["id"].get<std::string>();
}

void TestStore::exec(const std::string& sql) {
  auto held = store_->lock();
  auto status = held->exec(sql);
  if (!status.ok()) throw std::runtime_error(status.error().message);
}

std::string TestStore::query_text(const std::string& sql) {
  auto held = store_->lock();
  auto st = Statement::prepare(held.conn(), sql);
  if (!st.ok()) throw std::runtime_error(st.error().message);
  auto row = st->step();
  // A failed step and an empty result both throw, so every query given here must return at least
  // one row.
  if (!row.ok() || !*row) throw std::runtime_error("no row for " + sql);
  if (st->column_type(0) == SQLITE_NULL) return "NULL";
  return st->column_bytes(0);
}

// A NULL column arrives as the text "NULL", which std::stoll rejects by throwing, as it does for
// any non-numeric text.
int64_t TestStore::query_int(const std::string& sql) { return std::stoll(query_text(sql)); }

SecondWriter::SecondWriter(TestStore& first) : first_(first) {
  auto opened = open_store(first.db_path());
  if (!opened.ok()) throw std::runtime_error(opened.error().message);
  store_ = *opened;
  // In place of the busy timeout: the same patience, and word that the action waits on the first
  // store.
  sqlite3_busy_handler(store_->lock()->get(), &SecondWriter::on_busy, this);
}

SecondWriter::~SecondWriter() {
  // The action thread captures this, so it is joined before the members it uses are destroyed.
  if (thread_.joinable()) thread_.join();
}

// SQLite calls this each time the second connection finds the file locked; every call marks
// blocked_ and wakes the step waiting in act_at_step. With 1 ms sleeps, retries go on until the
// count reaches 5000, after which returning 0 makes the statement fail as busy.
int SecondWriter::on_busy(void* self, int count) {
  auto* writer = static_cast<SecondWriter*>(self);
  {
    MutexLock lock(writer->mu_);
    writer->blocked_ = true;
  }
  writer->cv_.notify_all();
  if (count >= 5000) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

ApiResponse SecondWriter::call(std::string_view method, std::string_view path, const Json& body) {
  return run_local_api(*store_, method, path, body);
}

void SecondWriter::act_at_step(int n, std::function<void()> action) {
  // A thread from an earlier action is joined first: assigning a new std::thread to a joinable
  // thread_ would call std::terminate.
  if (thread_.joinable()) thread_.join();
  {
    MutexLock lock(mu_);
    started_ = ended_ = blocked_ = false;
  }
  // The callback runs on the first store's thread just before its nth step. It is mutable so the
  // captured action can be moved again into the thread's lambda.
  first_.store().lock()->before_nth_step(n, [this, action = std::move(action)]() mutable {
    {
      MutexLock lock(mu_);
      started_ = true;
    }
    thread_ = std::thread([this, action = std::move(action)] {
      action();
      {
        MutexLock lock(mu_);
        ended_ = true;
      }
      cv_.notify_all();
    });
    // The first store's step waits here. If the action became blocked, the step goes on while the
    // first store still holds its lock, and the action keeps retrying until that transaction ends.
    MutexLock lock(mu_);
    while (!ended_ && !blocked_) cv_.wait(mu_);
  });
}

bool SecondWriter::wait() {
  if (thread_.joinable()) thread_.join();
  bool started = false;
  {
    MutexLock lock(mu_);
    started = started_;
  }
  // When step n never came, the seam is cleared with a null callback so that a later statement of
  // the first store does not fire the old action.
  if (!started) first_.store().lock()->before_nth_step(0, nullptr);
  return started;
}

std::string error_code(const ApiResponse& r) {
  // Data that is not an object, or an object without "error", gives an empty code.
  if (!r.data.is_object() || !r.data.contains("error")) return "";
  return r.data["error"]["code"].get<std::string>();
}

}  // namespace qv::testing
