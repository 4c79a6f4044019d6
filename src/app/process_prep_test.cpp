/*
 * Tests prepare_process in processes of their own: in_child forks, points the child's standard
 * error at a pipe, runs a body and hands back the child's wait status and everything it wrote
 * there. The first two tests prepare the child and check that a write to a closed pipe fails with
 * EPIPE, and that an overflowing watched thread aborts with its name in the report. The third runs
 * the harness binary with descriptors 0–2 closed and checks that the database it left passes
 * SQLite's integrity check.
 */
#include "app/process_prep.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/host_testing.h"
#include "util/result_testing.h"

namespace qv {
namespace {

struct Child {
  int status = 0;
  std::string err;
};

// Runs `body` in a forked child whose standard error is captured; its return value is the
// child's exit status.
template <class Body>
Child in_child(Body body) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  // Forking keeps prepare_process's process-wide changes out of the test runner and turns an abort
  // into a status the parent can read.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    // _exit ends the child without running the forked test runner's exit handlers.
    _exit(body());
  }
  // With the parent's write end closed, read sees end of file once the child's copy closes when it
  // exits.
  close(pipe_fds[1]);
  Child child;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) child.err.append(buffer, n);
  close(pipe_fds[0]);
  waitpid(pid, &child.status, 0);
  return child;
}

TEST(ProcessPrep, AWriteToAPeerThatWentAwayFailsInsteadOfEndingTheProcess) {
  Child child = in_child([] {
    prepare_process();
    int fds[2];
    if (pipe(fds) != 0) return 2;
    close(fds[0]);
    ssize_t n = write(fds[1], "x", 1);
    // 0 when the write failed with EPIPE; 2 when no pipe could be made; 3 for any other outcome.
    return n == -1 && errno == EPIPE ? 0 : 3;
  });
  ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
}

volatile bool g_keep_recursing = true;

int recurse(int depth) {
  // A 256-byte frame on a 256 KiB stack reaches the guard page within roughly 1,024 calls.
  volatile char frame[256];
  frame[0] = char(depth);
  return g_keep_recursing ? recurse(depth + 1) + frame[0] : 0;
}

void* recurse_forever(void*) {
  // Called first in the thread, so its guard page and name are recorded before it recurses.
  watch_thread_stack("deep-thread");
  return reinterpret_cast<void*>(intptr_t(recurse(0)));
}

TEST(ProcessPrep, AStackOverflowNamesTheThread) {
  Child child = in_child([] {
    prepare_process();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    pthread_create(&thread, &attr, recurse_forever, nullptr);
    pthread_join(thread, nullptr);
    return 0;
  });
  // SIGABRT shows the overflow report path ran; a fault given back to its default action would end
  // the child with SIGSEGV instead.
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
  EXPECT_NE(child.err.find("thread 'deep-thread' has overflowed its stack"), std::string::npos)
      << child.err;
}

TEST(ProcessPrep, ClosedStandardDescriptorsAreReopenedOnDevNull) {
  testing::TempDir dir;
  // The harness starts with stdin, stdout and stderr all closed.
  std::string cmd = std::string(QV_HARNESS_PATH) + " --data-dir '" + dir.path() + "' <&- >&- 2>&-";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  auto state = setup_app_state(dir.path());  // the database it made is sound
  ASSERT_TRUE(state.ok()) << state.error().message;
  auto conn = (*state)->store->lock();
  auto check = Statement::prepare(conn.conn(), "PRAGMA integrity_check");
  ASSERT_QV_OK(check);
  ASSERT_QV_OK(check->step());
  EXPECT_EQ(check->column_bytes(0), "ok");
}

}  // namespace
}  // namespace qv
