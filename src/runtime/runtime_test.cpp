/*
 * Exercises the task runtime's pools: store bursts queue on their few workers, and blocked waiting
 * tasks never delay store tasks. The cap and refused thread starts give errors without running or
 * counting tasks, and an abort on a pending handle reaches its task. InFlight counters wait up to
 * 30 seconds for tasks to finish.
 */
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <future>

#include "call/in_flight.h"
#include "util/result_testing.h"

namespace qv {
namespace {

// How many tasks ran at once at most, and whether they all ran.
struct Overlap {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  InFlight left;

  // Counts the task in `left` when it is made, not when it runs, so wait_idle() returns only once
  // every task made has run.
  std::function<void(AbortSignal&)> task() {
    left.enter();
    return [this](AbortSignal& signal) {
      int now = ++running;
      int seen = most.load();
      // On failure compare_exchange_weak reloads `seen`, so the loop ends once `most` is at least
      // `now` or the swap succeeds; a spurious failure simply retries.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      signal.sleep_for(std::chrono::milliseconds(1));
      --running;
      left.leave();
    };
  }
};

TEST(Runtime, AStoreBurstQueuesOnItsFewWorkersInsteadOfAThreadEach) {
  std::size_t threads_before = runtime_thread_count();
  Overlap overlap;
  // 500 tasks against kStoreWorkers (2) workers: submit queues once both are running, so at most 2
  // overlap and the thread count grows by at most 2.
  for (int i = 0; i < 500; ++i) ASSERT_QV_OK(spawn(overlap.task(), TaskKind::kStore));
  ASSERT_TRUE(overlap.left.wait_idle(std::chrono::seconds(30)));
  EXPECT_LE(overlap.most.load(), int(kStoreWorkers));
  EXPECT_LE(runtime_thread_count(), threads_before + kStoreWorkers);
}

TEST(Runtime, WaitingTasksNeverDelayAStoreTask) {
  // Every waiting task holds its worker until released, as an open stream does.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  InFlight waiting;
  // Each of the 64 waiting tasks takes an elastic worker of its own and blocks until release.
  for (int i = 0; i < 64; ++i) {
    waiting.enter();
    ASSERT_TRUE(spawn([released, &waiting](AbortSignal&) {
                  released.wait();
                  waiting.leave();
                }).ok());
  }
  // More store tasks than store workers, each done only when it ran.
  Overlap store;
  for (int i = 0; i < 20; ++i) ASSERT_QV_OK(spawn(store.task(), TaskKind::kStore));
  // The store tasks must finish while every waiting worker is still blocked, because release comes
  // only after this wait.
  EXPECT_TRUE(store.left.wait_idle(std::chrono::seconds(30)));
  release.set_value();
  EXPECT_TRUE(waiting.wait_idle(std::chrono::seconds(30)));
}

TEST(Runtime, AWaitingTaskThatGetsNoThreadIsRefusedUnrunAndNotCounted) {
  std::atomic<bool> ran{false};
  {
    ThreadStartsFail no_threads;
    const std::size_t threads_before = runtime_thread_count();
    auto task = spawn([&](AbortSignal&) { ran = true; });
    ASSERT_FALSE(task.ok());
    EXPECT_EQ(task.error().message, "cannot start the task: Resource temporarily unavailable");
    EXPECT_EQ(runtime_thread_count(), threads_before);

    TaskHandle pending = TaskHandle::pending();
    EXPECT_FALSE(spawn_as(pending, [&](AbortSignal&) { ran = true; }).ok());
    // A failed spawn_as marks the pending handle finished, so is_finished() reports true though
    // nothing ran.
    EXPECT_TRUE(pending.is_finished());
  }
  // Once threads can be had again, the runtime works as before.
  std::promise<void> done;
  ASSERT_QV_OK(spawn([&](AbortSignal&) { done.set_value(); }));
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(ran.load());
}

TEST(Runtime, StoreTasksKeepAWorkerOfTheirOwnWhenNoThreadCanBeStarted) {
  // Open streams hold waiting workers; then the system refuses every new thread, as under a
  // task or memory limit of the user's session.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  InFlight waiting;
  for (int i = 0; i < 8; ++i) {
    waiting.enter();
    ASSERT_TRUE(spawn([released, &waiting](AbortSignal&) {
                  released.wait();
                  waiting.leave();
                }).ok());
  }
  {
    // This ends idle workers but keeps the store worker; the eight blocked waiting workers stay
    // busy, so a new waiting task needs a thread it cannot get.
    ThreadStartsFail no_threads;
    EXPECT_FALSE(spawn([](AbortSignal&) {}).ok());
    // More store tasks than store workers: each runs, on the worker kept for them.
    Overlap store;
    // Five store tasks: starting a second store worker fails, and because one is running, each job
    // is queued for the kept worker.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(spawn(store.task(), TaskKind::kStore).ok()) << i;
    EXPECT_TRUE(store.left.wait_idle(std::chrono::seconds(30)));
    EXPECT_FALSE(spawn([](AbortSignal&) {}).ok());
  }
  release.set_value();
  EXPECT_TRUE(waiting.wait_idle(std::chrono::seconds(30)));
}

TEST(Runtime, WaitingTasksBeyondTheCapAreRefusedUntilOneEnds) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  InFlight waiting;
  for (std::size_t i = 0; i < kMaxWaitingTasks; ++i) {
    waiting.enter();
    ASSERT_TRUE(spawn([released, &waiting](AbortSignal&) {
                  released.wait();
                  waiting.leave();
                }).ok())
        << i;
  }
  // With all kMaxWaitingTasks (256) workers blocked, the next submit finds no idle worker and the
  // pool full, and kRefuse turns it away.
  auto refused = spawn([](AbortSignal&) {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "cannot start the task: " + std::to_string(kMaxWaitingTasks) +
                                         " tasks are running already");
  // Store tasks have workers of their own.
  std::promise<void> stored;
  ASSERT_QV_OK(spawn([&](AbortSignal&) { stored.set_value(); }, TaskKind::kStore));
  EXPECT_EQ(stored.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

  release.set_value();
  ASSERT_TRUE(waiting.wait_idle(std::chrono::seconds(30)));
  std::promise<void> later;
  ASSERT_QV_OK(spawn([&](AbortSignal&) { later.set_value(); }));
  EXPECT_EQ(later.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(Runtime, APendingHandleAbortsItsTaskBeforeItStarts) {
  TaskHandle handle = TaskHandle::pending();
  EXPECT_FALSE(handle.is_finished());
  // Aborting before spawn_as works because pending() already allocated the shared state whose
  // signal the task later receives.
  handle.abort();
  std::promise<bool> seen;
  ASSERT_TRUE(
      spawn_as(handle, [&](AbortSignal& signal) { seen.set_value(signal.aborted()); }).ok());
  auto aborted = seen.get_future();
  ASSERT_EQ(aborted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(aborted.get());
}

}  // namespace
}  // namespace qv
