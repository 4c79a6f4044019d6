// Test helpers for the command layer: a fresh data directory with a real AppState, and a host
// that runs calls through the real dispatcher and waits for their answers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "lib/dispatcher.h"
#include "lib/memory_call.h"
#include "lib/setup.h"

namespace qv::testing {

// A directory under the system's temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Answer {
  bool resolved = false;
  std::string json;  // the result's JSON text, or the rejection value as JSON
};

class TestHost : public CommandHost {
 public:
  explicit TestHost(std::shared_ptr<AppState> state, std::string data_dir = "")
      : state_(std::move(state)), data_dir_(std::move(data_dir)) {}
  std::shared_ptr<AppState> app_state() override { return state_; }
  Result<std::string> app_data_dir() override {
    if (data_dir_.empty()) return Error{"no home directory"};
    return data_dir_;
  }
  InFlight& local_api_calls() override { return local_api_calls_; }

  // Runs one call and waits for its answer; none when the dispatcher did not take the call.
  std::optional<Answer> call(const std::string& name, const Json& args) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto call = std::make_shared<MemoryCall>(name, args, [promise](bool ok, const std::string& j) {
      promise->set_value(Answer{ok, j});
    });
    if (!invoke_handler(*this, call)) return std::nullopt;
    return promise->get_future().get();
  }

 private:
  std::shared_ptr<AppState> state_;
  std::string data_dir_;
  InFlight local_api_calls_;
};

}  // namespace qv::testing
