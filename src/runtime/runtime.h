// The task runtime: work that waits (on the network, on the store, on a timer) runs here, off
// the main thread.
//
// Design: two pools of worker threads, by what a task waits on.
//  - Store tasks (the local API: every call goes through the one store connection in turn) run
//    on a small fixed pool; a burst of them queues instead of starting a thread each. One of its
//    workers is started with the runtime's first task, before any waiting task gets a thread, and
//    never ends: when the system refuses new threads, store tasks queue for it.
//  - Waiting tasks (network transfers, streams, back-off sleeps) each occupy a worker of an
//    elastic pool for their whole life and may block in it: when no worker is idle a new one is
//    started, and a worker that has been idle for a while ends. So open streams never delay
//    another task, and never a store task, which has threads of its own. At most
//    kMaxWaitingTasks run at once; a task beyond them is refused, not queued, since the tasks
//    ahead of it may wait for as long as a stream stays open.
//  - Notices (the sign-out's word to the service: one bounded exchange) run on a small pool of
//    their own, queued when it is busy, so that they go out whatever the waiting tasks hold.
//
// Starting a task can fail: beyond that cap, or when the system refuses a thread (a task or
// memory limit of the user's session) and the task has no worker to wait for (a store task
// always has the kept one, once it was started). spawn() then gives the error and runs nothing;
// the caller answers with it, and the runtime's count of threads stays true.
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

#include "util/mutex.h"
#include "util/result.h"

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
  Mutex mu_;
  CondVar cv_;  // with mu_: the signal was raised
  std::vector<std::pair<int, std::function<void()>>> wakes_ GUARDED_BY(mu_);
  int next_wake_id_ GUARDED_BY(mu_) = 1;
};

enum class TaskKind {
  kWaiting,  // may wait on the network or a timer: a worker of its own
  kStore,    // works on the store and returns: the fixed pool
  kNotice,   // one bounded exchange that must not wait for a free slot: a pool of its own
};

// The handle of a task: abort it, ask whether it has finished. Copies share the task.
class TaskHandle {
 public:
  TaskHandle() = default;  // no task: finished, and abort does nothing

  // A handle whose task is given later by spawn_as(): abortable at once, so that work done before
  // the task starts (a request whose answer the task will read) can be stopped through it; its
  // task, once started, sees an abort raised meanwhile. Not finished until that task has ended,
  // or spawn_as() has failed.
  static TaskHandle pending();

  void abort() const;
  bool is_finished() const;
  // The task's signal; null for the empty handle.
  AbortSignal* signal() const;

  friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

 private:
  friend Status spawn_as(const TaskHandle& handle, std::function<void(AbortSignal&)> fn,
                         TaskKind kind);
  struct State {
    AbortSignal signal;
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_;
};

// Runs `fn` on a worker thread of the runtime (started with the first task). Fails, without
// running `fn`, when no worker can be had (see above).
Result<TaskHandle> spawn(std::function<void(AbortSignal&)> fn, TaskKind kind = TaskKind::kWaiting);

// The same, as the task of `handle`, a pending() handle that has no task yet.
Status spawn_as(const TaskHandle& handle, std::function<void(AbortSignal&)> fn,
                TaskKind kind = TaskKind::kWaiting);

// Waiting tasks that may run at once. A user's window has a few calls waiting at a time (a list
// or two, the open document's sync, a comment poll, one assistant stream, one upload), a hundred
// or more when a service that does not answer lets the page's timers pile them up; this is
// several times that, and keeps the threads' reserved stacks within about 1 GiB.
inline constexpr std::size_t kMaxWaitingTasks = 256;
// The stack each waiting task's thread reserves: far more than the deepest work of a waiting
// task needs (a service answer nested 1,000 levels deep is read without recursion and written
// with a few hundred bytes a level).
inline constexpr std::size_t kWaitingStackBytes = std::size_t{4} << 20;

// Notice workers: the notices are rare (one per sign-out) and end within their time limit.
inline constexpr std::size_t kNoticeWorkers = 2;

// The store serves one call at a time (one connection behind one lock); a second worker reads
// its call's arguments and writes its answer while the first holds the store.
inline constexpr std::size_t kStoreWorkers = 2;

// Threads currently owned by the runtime (busy or idle); for leak checks.
std::size_t runtime_thread_count();

// Fault seam for tests: while one is alive, the runtime's idle workers have ended (all but the
// kept store worker, which it starts first when it is not running yet, as the program's first
// task does) and every thread the runtime starts fails as the system fails it under a task limit,
// so each waiting task needs a new thread and cannot have one. Only one at a time.
class ThreadStartsFail {
 public:
  ThreadStartsFail();
  ~ThreadStartsFail();
  ThreadStartsFail(const ThreadStartsFail&) = delete;
  ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;
};

}  // namespace qv
