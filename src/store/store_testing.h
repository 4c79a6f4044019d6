// A real "docs.sqlite3" in a fresh temporary directory, opened exactly as the program opens it,
// with a short way to send local API requests. For tests only.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "answer/api_response.h"
#include "store/router.h"
#include "store/store.h"
#include "util/json.h"
#include "util/mutex.h"

namespace qv::testing {

class TestStore {
 public:
  TestStore();
  ~TestStore();

  Store& store() { return *store_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string db_path() const { return (dir_ / "docs.sqlite3").string(); }

  ApiResponse call(std::string_view method, std::string_view path, const Json& body = nullptr);
  // The answer as the page receives it.
  std::string call_text(std::string_view method, std::string_view path, const Json& body = nullptr);

  // Creates a document and returns its id.
  std::string create(const std::string& title = "Doc");
  // Runs SQL directly (for set-up the API cannot make, such as a stored value of the wrong type).
  void exec(const std::string& sql);
  // The first column of the first row of a query, as text ("NULL" for NULL).
  std::string query_text(const std::string& sql);
  int64_t query_int(const std::string& sql);

 private:
  std::filesystem::path dir_;
  std::shared_ptr<Store> store_;
};

// A second connection to the same "docs.sqlite3", opened as the program opens it: another process
// on the same data folder (a second start of the program, qv-harness). Its actions are put at a
// chosen statement step of the first store through the first connection's fault seam.
class SecondWriter {
 public:
  explicit SecondWriter(TestStore& first);
  ~SecondWriter();
  SecondWriter(const SecondWriter&) = delete;
  SecondWriter& operator=(const SecondWriter&) = delete;

  Store& store() { return *store_; }
  ApiResponse call(std::string_view method, std::string_view path, const Json& body = nullptr);

  // Just before the first store's nth statement step from now, `action` starts on a thread of its
  // own, and that step goes on once the action has ended or has to wait for a lock the first
  // store holds on the file (the action then ends after the first store's transaction).
  void act_at_step(int n, std::function<void()> action);
  // Waits for the action to end; false when it never started (the first store's call had fewer
  // steps than n), and the seam is then cleared.
  bool wait();

 private:
  static int on_busy(void* self, int count);

  TestStore& first_;
  std::shared_ptr<Store> store_;
  Mutex mu_;
  CondVar cv_;  // with mu_: the action has ended or is blocked
  bool started_ GUARDED_BY(mu_) = false;
  bool ended_ GUARDED_BY(mu_) = false;
  bool blocked_ GUARDED_BY(mu_) = false;
  std::thread thread_;
};

// The error code of an error answer, or "" when it has none.
std::string error_code(const ApiResponse& r);

}  // namespace qv::testing
