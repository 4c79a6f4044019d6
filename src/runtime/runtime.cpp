#include "runtime/runtime.h"

#include <deque>
#include <limits>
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

// Workers of the elastic pool that stay idle this long end, so a burst of waiting tasks does
// not leave threads behind.
constexpr auto kIdleTimeout = std::chrono::seconds(10);

// Workers started on demand, at most `max_threads`; beyond that jobs wait in order.
class Pool {
 public:
  explicit Pool(std::size_t max_threads) : max_threads_(max_threads) {}

  void submit(std::function<void()> job) {
    std::unique_lock lock(mu_);
    jobs_.push_back(std::move(job));
    if (idle_ >= jobs_.size() || threads_ >= max_threads_) {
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

  const std::size_t max_threads_;
  std::mutex mu_;  // guards jobs_, idle_, threads_
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

// Never destroyed: detached workers may still be finishing when the process exits.
Pool& waiting_pool() {
  static Pool* p = new Pool(std::numeric_limits<std::size_t>::max());
  return *p;
}

Pool& store_pool() {
  static Pool* p = new Pool(kStoreWorkers);
  return *p;
}

}  // namespace

TaskHandle spawn(std::function<void(AbortSignal&)> fn, TaskKind kind) {
  TaskHandle handle;
  handle.state_ = std::make_shared<TaskHandle::State>();
  Pool& pool = kind == TaskKind::kStore ? store_pool() : waiting_pool();
  pool.submit([state = handle.state_, fn = std::move(fn)] {
    try {
      fn(state->signal);
    } catch (...) {
      // Command bodies answer their own failures; this only keeps the worker alive.
    }
    state->finished.store(true);
  });
  return handle;
}

std::size_t runtime_thread_count() { return waiting_pool().threads() + store_pool().threads(); }

}  // namespace qv
