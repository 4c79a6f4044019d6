#include "app/process_prep.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qv {
namespace {

void reopen_on_dev_null(int fd) {
  int opened = open("/dev/null", O_RDWR);
  if (opened == -1) abort();
  if (opened != fd) {
    // A lower descriptor was free as well; it is reopened in its own turn.
    if (dup2(opened, fd) == -1) abort();
    close(opened);
  }
}

void open_standard_descriptors() {
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  while (true) {
    if (poll(fds, 3, 0) != -1) {
      for (const pollfd& p : fds) {
        if (p.revents & POLLNVAL) reopen_on_dev_null(p.fd);
      }
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EAGAIN || errno == ENOMEM) break;
    abort();
  }
  // poll cannot be used here: probe each descriptor on its own.
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) reopen_on_dev_null(fd);
  }
}

void ignore_sigpipe() {
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::fputs("fatal runtime error: failed to ignore SIGPIPE\n", stderr);
    abort();
  }
}

// The calling thread's guard page range and name, read by the fault handler.
thread_local uintptr_t t_guard_start = 0;
thread_local uintptr_t t_guard_end = 0;
thread_local const char* t_thread_name = nullptr;
thread_local void* t_alt_stack = nullptr;
thread_local size_t t_alt_stack_size = 0;

void write_stderr(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void on_fault(int signum, siginfo_t* info, void*) {
  auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (t_guard_start <= address && address < t_guard_end) {
    write_stderr("\nthread '");
    write_stderr(t_thread_name ? t_thread_name : "<unnamed>");
    write_stderr("' has overflowed its stack\nfatal runtime error: stack overflow\n");
    abort();
  }
  // Not an overflow: give the signal back to its default action; returning re-runs the
  // faulting instruction, which then ends the process the ordinary way.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signum, &action, nullptr);
}

void install_fault_handlers() {
  for (int signum : {SIGSEGV, SIGBUS}) {
    struct sigaction current {};
    sigaction(signum, nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // someone else handles it already
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signum, &action, nullptr);
  }
}

// The guard page below the calling thread's stack.
void record_guard_page(bool main_thread) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* stack_addr = nullptr;
  size_t stack_size = 0;
  size_t guard_size = 0;
  pthread_attr_getstack(&attr, &stack_addr, &stack_size);
  pthread_attr_getguardsize(&attr, &guard_size);
  pthread_attr_destroy(&attr);
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  auto lowest = reinterpret_cast<uintptr_t>(stack_addr);
  // The kernel grows the main stack on demand and faults one page below the limit.
  size_t guard = main_thread || guard_size == 0 ? page : guard_size;
  t_guard_start = lowest - guard;
  t_guard_end = lowest;
}

}  // namespace

void watch_thread_stack(const char* name) {
  t_thread_name = name;
  record_guard_page(getpid() == gettid());
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  size_t size = SIGSTKSZ > 65536 ? SIGSTKSZ : 65536;
  // One extra page below the signal stack guards it in turn.
  void* mem =
      mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return;
  mprotect(mem, page, PROT_NONE);
  stack_t alt{};
  alt.ss_sp = static_cast<char*>(mem) + page;
  alt.ss_size = size;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(mem, size + page);
    return;
  }
  t_alt_stack = mem;
  t_alt_stack_size = size + page;
}

void unwatch_thread_stack() {
  if (!t_alt_stack) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(t_alt_stack, t_alt_stack_size);
  t_alt_stack = nullptr;
  t_guard_start = t_guard_end = 0;
}

void prepare_process() {
  open_standard_descriptors();
  ignore_sigpipe();
  install_fault_handlers();
  watch_thread_stack("main");
}

}  // namespace qv
