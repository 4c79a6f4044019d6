// Test helpers for the command layer: a host over a real AppState that runs calls through the
// real dispatcher and waits for their answers (fresh data directories: util/temp_dir_testing.h).
#pragma once

#include <future>
#include <string>

#include "app/dispatcher.h"
#include "app/setup.h"
#include "call/memory_call.h"
#include "util/temp_dir_testing.h"

namespace qv::testing {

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
