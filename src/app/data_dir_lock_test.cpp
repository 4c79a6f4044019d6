// The data folder's lock: one holder at a time, let go when the holder goes (also when its
// process ends), and waited for a while.
#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "util/result_testing.h"
#include "util/temp_dir_testing.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using testing::TempDir;

TEST(DataDirLock, OneHolderAtATime) {
  TempDir root;
  const std::string dir = root.path() + "/parent/ai.quorvane.docs";
  auto first = claim_data_dir(dir, milliseconds(0));
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first->has_value()) << "the folder is created and held";
  auto second = claim_data_dir(dir, milliseconds(200));
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_FALSE(second->has_value());
  // Another folder is another lock.
  auto other = claim_data_dir(root.path() + "/other", milliseconds(0));
  ASSERT_QV_OK(other);
  EXPECT_TRUE(other->has_value());
  first->reset();
  auto third = claim_data_dir(dir, milliseconds(0));
  ASSERT_QV_OK(third);
  EXPECT_TRUE(third->has_value()) << "the lock goes with its holder";
}

TEST(DataDirLock, WaitsForAHolderThatLetsGo) {
  TempDir root;
  const std::string dir = root.path() + "/ai.quorvane.docs";
  auto first = claim_data_dir(dir, milliseconds(0));
  ASSERT_TRUE(first.ok() && first->has_value());
  std::thread closing([&] {
    std::this_thread::sleep_for(milliseconds(300));
    first->reset();
  });
  auto second = claim_data_dir(dir, milliseconds(20'000));
  closing.join();
  ASSERT_QV_OK(second);
  EXPECT_TRUE(second->has_value());
}

TEST(DataDirLock, IsHeldByAnotherProcessUntilItEnds) {
  TempDir root;
  const std::string dir = root.path() + "/ai.quorvane.docs";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_QV_OK(claim_data_dir(dir, milliseconds(0)));  // made, and let go at once
  pid_t child = fork();
  if (child == 0) {
    // Only calls that are safe after a fork: the lock as the program takes it.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char byte = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();  // until killed: the lock is never let go by the holder itself
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  auto taken = claim_data_dir(dir, milliseconds(100));
  ASSERT_QV_OK(taken);
  EXPECT_FALSE(taken->has_value());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  auto after = claim_data_dir(dir, milliseconds(0));
  ASSERT_QV_OK(after);
  EXPECT_TRUE(after->has_value());
  close(ready[0]);
  close(ready[1]);
}

TEST(DataDirLock, AFolderThatCannotBeMadeIsAnError) {
  TempDir root;
  std::ofstream(root.path() + "/plain-file") << "x";
  auto claim = claim_data_dir(root.path() + "/plain-file/ai.quorvane.docs", milliseconds(0));
  ASSERT_FALSE(claim.ok());
  EXPECT_NE(claim.error().message.find("cannot create the data directory"), std::string::npos)
      << claim.error().message;
}

}  // namespace
}  // namespace qv
