/*
 * Gives MemoryCall its channels: each sent event goes, with its channel number, straight to the
 * call's event callback on the sending thread.
 */
#include "call/memory_call.h"

namespace qv {
namespace {

class MemoryChannel : public Channel {
 public:
  MemoryChannel(int64_t number, MemoryCall::OnEvent on_event)
      : number_(number), on_event_(std::move(on_event)) {}
  void send(const std::string& event_json) override {
    // Without an event callback, every send is dropped.
    if (on_event_) on_event_(number_, event_json);
  }

 private:
  int64_t number_;
  MemoryCall::OnEvent on_event_;
};

}  // namespace

std::shared_ptr<Channel> MemoryCall::channel(const Json& argument) {
  std::optional<int64_t> number = channel_number(argument);
  if (!number) return nullptr;
  return std::make_shared<MemoryChannel>(*number, on_event_);
}

}  // namespace qv
