// The closing signals held from the start: one sent to the process (on any thread) reaches the
// watch on the main loop instead of ending the process, a process the program starts holds them
// too (as WebKit's do), and one started with release_close_signals() as its setup gets them back.
// Each case runs in a process of its own, since holding them changes the whole process.
#include "shell/close_signals.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qv {
namespace {

// The signals blocked in a process started by GLib, as its status line "SigBlk" says.
unsigned long long blocked_in_child(GSpawnChildSetupFunc setup) {
  const char* argv[] = {"/bin/grep", "SigBlk", "/proc/self/status", nullptr};
  gchar* out = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, setup, nullptr,
                    &out, nullptr, nullptr, nullptr)) {
    return ~0ull;
  }
  std::string line = out ? out : "";
  g_free(out);
  return std::strtoull(line.substr(line.find(':') + 1).c_str(), nullptr, 16);
}

constexpr unsigned long long bit(int signum) { return 1ull << (signum - 1); }
constexpr unsigned long long kClosing = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);

// Sends each signal to the process, from `sender`, and answers the ones the watch saw (pending
// signals are read lowest first).
std::vector<int> watched_after_sending(void* (*sender)(void*)) {
  std::vector<int> seen;
  CloseSignalWatch watch([&](int signum) { seen.push_back(signum); });
  if (!watch.watching()) return {};
  pthread_t thread;
  pthread_create(&thread, nullptr, sender, nullptr);
  pthread_join(thread, nullptr);
  for (int turns = 0; seen.size() < 3 && turns < 10000; ++turns) {
    g_main_context_iteration(nullptr, FALSE);
    if (seen.size() < 3) usleep(1000);
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

void* send_all(void*) {
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) {
    kill(getpid(), signum);
  }
  return nullptr;
}

// A thread that leaves the signals unblocked, as a library thread begun before the hold does:
// the kernel gives it the signals sent to the process while it waits.
void* receive_unblocked(void*) {
  release_close_signals();
  send_all(nullptr);
  return nullptr;
}

TEST(CloseSignals, ASignalToTheProcessReachesTheWatchInsteadOfEndingIt) {
  struct Case {
    const char* name;
    void* (*sender)(void*);
  } cases[] = {{"sent while every thread holds them", &send_all},
               {"arriving on a thread that left them unblocked", &receive_unblocked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          hold_close_signals();
          std::vector<int> seen = watched_after_sending(c.sender);
          _exit(seen == std::vector<int>{SIGHUP, SIGINT, SIGTERM} ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
  }
}

TEST(CloseSignals, AStartedProcessHoldsThemAndOneReleasedInItsSetupDoesNot) {
  EXPECT_EXIT(
      {
        hold_close_signals();
        bool held = (blocked_in_child(nullptr) & kClosing) == kClosing;
        bool released =
            (blocked_in_child([](gpointer) { release_close_signals(); }) & kClosing) == 0;
        _exit(held && released ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace qv
