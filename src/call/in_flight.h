// InFlight: counts calls that are still running, so that the window can wait for them before
// the process ends (a closing page's last document writes must reach the database).
//
// Thread rules: enter/leave from any thread; wait_idle from any thread but a counted one.
#pragma once

#include <chrono>

#include "util/mutex.h"

namespace qv {

class InFlight {
 public:
  void enter() {
    MutexLock lock(mu_);
    ++count_;
  }
  void leave() {
    MutexLock lock(mu_);
    if (--count_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    MutexLock lock(mu_);
    while (count_ != 0) idle_.wait(mu_);
  }
  // True when nothing is running (any more) before `limit` has passed.
  bool wait_idle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MutexLock lock(mu_);
    while (count_ != 0) {
      if (!idle_.wait_until(mu_, deadline)) return count_ == 0;
    }
    return true;
  }

 private:
  Mutex mu_;
  CondVar idle_;  // with mu_: the count fell to zero
  int count_ GUARDED_BY(mu_) = 0;
};

}  // namespace qv
