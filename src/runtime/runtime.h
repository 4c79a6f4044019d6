// The task runtime: work that waits (on the network, on the store, on a timer) runs here, off
// the main thread.
//
// Design: two pools of worker threads, by what a task waits on.
//  - Store tasks (the local API: every call goes through the one store connection in turn) run
//    on a small fixed pool; a burst of them queues instead of starting a thread each.
//  - Waiting tasks (network transfers, streams, back-off sleeps) each occupy a worker of an
//    elastic pool for their whole life and may block in it: when no worker is idle a new one is
//    started, and a worker that has been idle for a while ends. So any number of open streams
//    never delays another task, and never a store task, which has threads of its own.
//
// Abort is cooperative: a task receives its AbortSignal and checks it, sleeps through it
// (aborted sleeps return at once), or registers a wake-up that interrupts a blocking wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

class AbortSignal {
 public:
  bool aborted() const { return aborted_.load(std::memory_order_acquire); }

  // Sleeps for `d` or until aborted; returns false when aborted (before or during the sleep).
  bool sleep_for(std::chrono::milliseconds d);

  // Calls `wake` on abort (at once when already aborted); used to interrupt a blocking wait,
  // for example a network transfer. Callbacks run on the aborting thread and must be quick.
  // The returned id removes the callback with remove_wake().
  int add_wake(std::function<void()> wake);
  void remove_wake(int id);

  void abort();

 private:
  std::atomic<bool> aborted_{false};
  std::mutex mu_;  // guards wakes_, next_wake_id_ and is the condition variable's mutex
  std::condition_variable cv_;
  std::vector<std::pair<int, std::function<void()>>> wakes_;
  int next_wake_id_ = 1;
};

enum class TaskKind {
  kWaiting,  // may wait on the network or a timer: a worker of its own
  kStore,    // works on the store and returns: the fixed pool
};

// The handle of a spawned task: abort it, ask whether it has finished.
class TaskHandle {
 public:
  TaskHandle() = default;
  void abort() const;
  bool is_finished() const;

 private:
  friend TaskHandle spawn(std::function<void(AbortSignal&)> fn, TaskKind kind);
  struct State {
    AbortSignal signal;
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_;
};

// Runs `fn` on a worker thread of the runtime (started with the first task).
TaskHandle spawn(std::function<void(AbortSignal&)> fn, TaskKind kind = TaskKind::kWaiting);

// The store serves one call at a time (one connection behind one lock); a second worker reads
// its call's arguments and writes its answer while the first holds the store.
inline constexpr std::size_t kStoreWorkers = 2;

// Threads currently owned by the runtime (busy or idle); for leak checks.
std::size_t runtime_thread_count();

}  // namespace qv
