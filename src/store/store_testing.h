// A real "docs.sqlite3" in a fresh temporary directory, opened exactly as the program opens it,
// with a short way to send local API requests. For tests only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "error/api_response.h"
#include "store/router.h"
#include "store/store.h"
#include "util/json.h"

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

// The error code of an error answer, or "" when it has none.
std::string error_code(const ApiResponse& r);

}  // namespace qv::testing
