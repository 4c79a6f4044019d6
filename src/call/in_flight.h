// InFlight: counts calls that are still running, so that the window can wait for them before
// the process ends (a closing page's last document writes must reach the database).
//
// Thread rules: enter/leave from any thread; wait_idle from any thread but a counted one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qv {

class InFlight {
 public:
  void enter() {
    std::lock_guard lock(mu_);
    ++count_;
  }
  void leave() {
    std::lock_guard lock(mu_);
    if (--count_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [&] { return count_ == 0; });
  }
  // True when nothing is running (any more) before `limit` has passed.
  bool wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    return idle_.wait_for(lock, limit, [&] { return count_ == 0; });
  }

 private:
  std::mutex mu_;  // guards count_
  std::condition_variable idle_;
  int count_ = 0;
};

}  // namespace qv
