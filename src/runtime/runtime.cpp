#include "runtime/runtime.h"

#include <deque>
#include <thread>

namespace qv {

bool AbortSignal::sleep_for(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return !cv_.wait_for(lock, d, [&] { return aborted(); });
}

int AbortSignal::add_wake(std::function<void()> wake) {
  std::unique_lock lock(mu_);
  if (aborted()) {
    lock.unlock();
    wake();
    return 0;
  }
  int id = next_wake_id_++;
  wakes_.emplace_back(id, std::move(wake));
  return id;
}

void AbortSignal::remove_wake(int id) {
  std::lock_guard lock(mu_);
  std::erase_if(wakes_, [&](const auto& w) { return w.first == id; });
}

void AbortSignal::abort() {
  std::vector<std::pair<int, std::function<void()>>> wakes;
  {
    std::lock_guard lock(mu_);
    if (aborted()) return;
    aborted_.store(true, std::memory_order_release);
    wakes.swap(wakes_);
  }
  cv_.notify_all();
  for (auto& w : wakes) w.second();
}

void TaskHandle::abort() const {
  if (state_) state_->signal.abort();
}

bool TaskHandle::is_finished() const { return !state_ || state_->finished.load(); }

namespace {

// Workers that stay idle this long end, so a burst of tasks does not leave threads behind.
constexpr auto kIdleTimeout = std::chrono::seconds(10);

class Pool {
 public:
  void submit(std::function<void()> job) {
    std::unique_lock lock(mu_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size()) {
      cv_.notify_one();
      return;
    }
    ++threads_;
    lock.unlock();
    std::thread([this] { work(); }).detach();
  }

  std::size_t threads() {
    std::lock_guard lock(mu_);
    return threads_;
  }

 private:
  void work() {
    std::unique_lock lock(mu_);
    while (true) {
      ++idle_;
      bool got = cv_.wait_for(lock, kIdleTimeout, [&] { return !jobs_.empty(); });
      --idle_;
      if (!got) {
        --threads_;
        return;
      }
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mu_;  // guards jobs_, idle_, threads_
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

Pool& pool() {
  // Never destroyed: detached workers may still be finishing when the process exits.
  static Pool* p = new Pool;
  return *p;
}

}  // namespace

TaskHandle spawn(std::function<void(AbortSignal&)> fn) {
  TaskHandle handle;
  handle.state_ = std::make_shared<TaskHandle::State>();
  pool().submit([state = handle.state_, fn = std::move(fn)] {
    try {
      fn(state->signal);
    } catch (...) {
      // Command bodies answer their own failures; this only keeps the worker alive.
    }
    state->finished.store(true);
  });
  return handle;
}

std::size_t runtime_thread_count() { return pool().threads(); }

}  // namespace qv
