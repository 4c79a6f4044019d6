#include "util/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace qv {

void fatal(std::string_view message) { fatal(message, nullptr); }

void fatal(std::string_view message, const std::function<void()>& tell_user) {
  std::string line = "fatal: " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  if (tell_user) tell_user();
  std::fflush(stdout);
  std::fflush(stderr);
  // No exit handlers: other threads (the web view's, the runtime's) may still be running.
  _exit(kFatalExitStatus);
}

}  // namespace qv
