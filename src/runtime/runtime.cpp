#include "runtime/runtime.h"

#include <pthread.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace qv {

bool AbortSignal::sleep_for(std::chrono::milliseconds d) {
  const auto deadline = std::chrono::steady_clock::now() + d;
  MutexLock lock(mu_);
  while (!aborted()) {
    if (!cv_.wait_until(mu_, deadline)) return !aborted();
  }
  return false;
}

int AbortSignal::add_wake(std::function<void()> wake) {
  MutexLock lock(mu_);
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
  MutexLock lock(mu_);
  std::erase_if(wakes_, [&](const auto& w) { return w.first == id; });
}

void AbortSignal::abort() {
  std::vector<std::pair<int, std::function<void()>>> wakes;
  {
    MutexLock lock(mu_);
    if (aborted()) return;
    aborted_.store(true, std::memory_order_release);
    wakes.swap(wakes_);
  }
  cv_.notify_all();
  for (auto& w : wakes) w.second();
}

TaskHandle TaskHandle::pending() {
  TaskHandle handle;
  handle.state_ = std::make_shared<State>();
  return handle;
}

void TaskHandle::abort() const {
  if (state_) state_->signal.abort();
}

bool TaskHandle::is_finished() const { return !state_ || state_->finished.load(); }

AbortSignal* TaskHandle::signal() const { return state_ ? &state_->signal : nullptr; }

namespace {

// Workers of the elastic pool that stay idle this long end, so a burst of waiting tasks does
// not leave threads behind.
constexpr auto kIdleTimeout = std::chrono::seconds(10);

std::atomic<bool> g_thread_starts_fail{false};  // the test seam

// Starts a detached thread whose stack reserves `stack_bytes` (0: the system's default); throws
// as std::thread does when the system refuses one.
void start_detached(std::function<void()> body, std::size_t stack_bytes) {
  if (g_thread_starts_fail.load()) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  if (stack_bytes == 0) {
    std::thread(std::move(body)).detach();
    return;
  }
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    throw std::system_error(rc, std::generic_category());
  }
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, stack_bytes);
  auto* owned = new std::function<void()>(std::move(body));
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
        (*run)();
        return nullptr;
      },
      owned);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete owned;
    throw std::system_error(rc, std::generic_category());
  }
}

// What a pool does with a job when every worker is busy and no new one can be started.
enum class WhenFull {
  kQueue,   // keep it for the next free worker: the pool's jobs all end soon
  kRefuse,  // refuse it: a job may hold its worker for as long as a stream stays open
};

// Workers started on demand, at most `max_threads`; the first `kept` of them, once started, never
// end, so the pool keeps them whatever happens to thread creation later.
class Pool {
 public:
  Pool(std::size_t max_threads, WhenFull when_full, std::size_t kept = 0,
       std::size_t stack_bytes = 0)
      : max_threads_(max_threads), when_full_(when_full), kept_(kept), stack_bytes_(stack_bytes) {}

  // Starts the kept workers that are not running yet; the first refused thread is the error.
  Status keep_workers() {
    MutexLock lock(mu_);
    while (threads_ < kept_) {
      try {
        start_detached([this] { work(); }, stack_bytes_);
      } catch (const std::exception& e) {
        return Error{std::string("cannot start the task: ") + e.what()};
      }
      ++threads_;
    }
    return ok_status();
  }

  // Hands `job` to an idle worker or to a new one. A job that gets neither is queued or refused
  // as the pool says; a queuing pool without any worker refuses it too. A refused job is
  // dropped unrun.
  Status submit(std::function<void()> job) {
    MutexLock lock(mu_);
    if (idle_ > jobs_.size()) return queue(std::move(job));
    if (threads_ >= max_threads_) {
      if (when_full_ == WhenFull::kQueue) return queue(std::move(job));
      return Error{"cannot start the task: " + std::to_string(max_threads_) +
                   " tasks are running already"};
    }
    try {
      // The new worker waits for this lock, so it finds the job queued below.
      start_detached([this] { work(); }, stack_bytes_);
    } catch (const std::exception& e) {
      if (when_full_ == WhenFull::kQueue && threads_ > 0) return queue(std::move(job));
      return Error{std::string("cannot start the task: ") + e.what()};
    }
    ++threads_;
    return queue(std::move(job));
  }

  std::size_t threads() {
    MutexLock lock(mu_);
    return threads_;
  }

  // Ends every idle worker but the kept ones now, as the idle timeout would, and waits until
  // they have gone.
  void end_idle_workers() {
    MutexLock lock(mu_);
    ++ending_;
    cv_.notify_all();
    while (idle_ != 0 && threads_ > kept_) ended_cv_.wait(mu_);
  }

 private:
  Status queue(std::function<void()> job) REQUIRES(mu_) {
    jobs_.push_back(std::move(job));
    cv_.notify_one();
    return ok_status();
  }

  void work() {
    MutexLock lock(mu_);
    while (true) {
      ++idle_;
      const std::uint64_t ending = ending_;
      const auto deadline = std::chrono::steady_clock::now() + kIdleTimeout;
      bool got = true;
      while (jobs_.empty() && ending_ == ending) {
        if (!cv_.wait_until(mu_, deadline)) {
          got = !jobs_.empty() || ending_ != ending;
          break;
        }
      }
      --idle_;
      ended_cv_.notify_all();  // end_idle_workers() waits for the idle count, also to fall this way
      if (jobs_.empty() && threads_ <= kept_) continue;
      if (!got || jobs_.empty()) {
        --threads_;
        ended_cv_.notify_all();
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
  const WhenFull when_full_;
  const std::size_t kept_;
  const std::size_t stack_bytes_;
  Mutex mu_;
  CondVar cv_;        // with mu_: a job was queued, or end_idle_workers() was called
  CondVar ended_cv_;  // with mu_: an idle worker has ended or taken a job
  std::deque<std::function<void()>> jobs_ GUARDED_BY(mu_);
  std::size_t idle_ GUARDED_BY(mu_) = 0;
  std::size_t threads_ GUARDED_BY(mu_) = 0;
  std::uint64_t ending_ GUARDED_BY(mu_) = 0;  // raised by end_idle_workers()
};

// Never destroyed: detached workers may still be finishing when the process exits.
Pool& waiting_pool() {
  static Pool* p = new Pool(kMaxWaitingTasks, WhenFull::kRefuse, 0, kWaitingStackBytes);
  return *p;
}

Pool& notice_pool() {
  static Pool* p = new Pool(kNoticeWorkers, WhenFull::kQueue, 0, kWaitingStackBytes);
  return *p;
}

// One store worker is kept from the runtime's first task on: it is started before any waiting
// task gets a thread, so however many threads waiting tasks hold when the system refuses more,
// store tasks still have it.
Pool& store_pool() {
  static Pool* p = new Pool(kStoreWorkers, WhenFull::kQueue, 1);
  return *p;
}

}  // namespace

Status spawn_as(const TaskHandle& handle, std::function<void(AbortSignal&)> fn, TaskKind kind) {
  Pool& pool = kind == TaskKind::kStore    ? store_pool()
               : kind == TaskKind::kNotice ? notice_pool()
                                           : waiting_pool();
  // A waiting task that cannot leave a thread to the store first does not start: it could take
  // the last one the system gives.
  Status started = store_pool().keep_workers();
  if (started.ok())
    started = pool.submit([state = handle.state_, fn = std::move(fn)] {
      try {
        fn(state->signal);
      } catch (...) {
        // Command bodies answer their own failures; this only keeps the worker alive.
      }
      state->finished.store(true);
    });
  if (!started.ok()) handle.state_->finished.store(true);
  return started;
}

Result<TaskHandle> spawn(std::function<void(AbortSignal&)> fn, TaskKind kind) {
  TaskHandle handle = TaskHandle::pending();
  QV_TRY_STATUS(spawn_as(handle, std::move(fn), kind));
  return handle;
}

std::size_t runtime_thread_count() {
  return waiting_pool().threads() + store_pool().threads() + notice_pool().threads();
}

ThreadStartsFail::ThreadStartsFail() {
  // As in the program after its first task: the kept store worker runs.
  (void)store_pool().keep_workers();
  g_thread_starts_fail.store(true);
  waiting_pool().end_idle_workers();
  store_pool().end_idle_workers();
  notice_pool().end_idle_workers();
}

ThreadStartsFail::~ThreadStartsFail() { g_thread_starts_fail.store(false); }

}  // namespace qv
