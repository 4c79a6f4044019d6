#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <future>

#include "call/in_flight.h"

namespace qv {
namespace {

// How many tasks ran at once at most, and whether they all ran.
struct Overlap {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  InFlight left;

  std::function<void(AbortSignal&)> task() {
    left.enter();
    return [this](AbortSignal& signal) {
      int now = ++running;
      int seen = most.load();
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
  for (int i = 0; i < 500; ++i) spawn(overlap.task(), TaskKind::kStore);
  ASSERT_TRUE(overlap.left.wait_idle(std::chrono::seconds(30)));
  EXPECT_LE(overlap.most.load(), int(kStoreWorkers));
  EXPECT_LE(runtime_thread_count(), threads_before + kStoreWorkers);
}

TEST(Runtime, WaitingTasksNeverDelayAStoreTask) {
  // Every waiting task holds its worker until released, as an open stream does.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  InFlight waiting;
  for (int i = 0; i < 64; ++i) {
    waiting.enter();
    spawn([released, &waiting](AbortSignal&) {
      released.wait();
      waiting.leave();
    });
  }
  // More store tasks than store workers, each done only when it ran.
  Overlap store;
  for (int i = 0; i < 20; ++i) spawn(store.task(), TaskKind::kStore);
  EXPECT_TRUE(store.left.wait_idle(std::chrono::seconds(30)));
  release.set_value();
  EXPECT_TRUE(waiting.wait_idle(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace qv
