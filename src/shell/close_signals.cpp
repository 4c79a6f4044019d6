#include "shell/close_signals.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace qv {
namespace {

sigset_t close_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// The thread that holds the signals for the watch to read.
pthread_t g_holder;

// A thread the program does not start itself (a library's, begun before the signals were held)
// may leave them unblocked and so receive one: it is handed on to the holder, where it waits,
// pending, for the watch.
void hand_to_holder(int signum) {
  int saved = errno;
  pthread_kill(g_holder, signum);
  errno = saved;
}

}  // namespace

void hold_close_signals() {
  sigset_t set = close_signal_set();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
    std::fputs("fatal runtime error: failed to hold the closing signals\n", stderr);
    abort();
  }
  g_holder = pthread_self();
  struct sigaction action {};
  action.sa_handler = hand_to_holder;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(signum, &action, nullptr) != 0) {
      std::fputs("fatal runtime error: failed to hold the closing signals\n", stderr);
      abort();
    }
  }
}

void release_close_signals() {
  sigset_t set = close_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

CloseSignalWatch::CloseSignalWatch(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)) {
  sigset_t set = close_signal_set();
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ == -1) {
    std::fprintf(stderr, "[docs-desktop] cannot watch the closing signals: errno %d\n", errno);
    return;
  }
  source_ = g_unix_fd_add(fd_, G_IO_IN, &CloseSignalWatch::on_readable, this);
}

CloseSignalWatch::~CloseSignalWatch() {
  if (source_ != 0) g_source_remove(source_);
  if (fd_ != -1) close(fd_);
}

gboolean CloseSignalWatch::on_readable(gint fd, GIOCondition, gpointer p) {
  auto* self = static_cast<CloseSignalWatch*>(p);
  signalfd_siginfo info;
  while (read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
    self->on_signal_(int(info.ssi_signo));
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace qv
