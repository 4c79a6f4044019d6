// MemoryCall: a CommandCall that lives in memory, for qv-harness and tests: the answer and the
// channel events go to callbacks instead of a page.
//
// Thread rules: the callbacks run on whichever thread answers or sends (a runtime worker for
// task commands); they must be safe to call from there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "call/command_call.h"

namespace qv {

class MemoryCall : public CommandCall {
 public:
  // resolved: true for a resolve (json = the result's JSON text), false for a rejection
  // (json = the rejection value written as JSON).
  using OnAnswer = std::function<void(bool resolved, const std::string& json)>;
  using OnEvent = std::function<void(int64_t channel, const std::string& event_json)>;

  MemoryCall(std::string name, Json args, OnAnswer on_answer, OnEvent on_event = nullptr)
      : name_(std::move(name)),
        args_(std::move(args)),
        on_answer_(std::move(on_answer)),
        on_event_(std::move(on_event)) {}

  const std::string& name() const override { return name_; }
  const Json& args() const override { return args_; }
  void resolve(std::string result_json) override { on_answer_(true, result_json); }
  void reject(Json error) override { on_answer_(false, dump_json(error)); }
  std::shared_ptr<Channel> channel(const Json& argument) override;

 private:
  std::string name_;
  Json args_;
  OnAnswer on_answer_;
  OnEvent on_event_;
};

}  // namespace qv
