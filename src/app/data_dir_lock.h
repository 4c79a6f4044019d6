// The data folder's lock: one program at a time serves a data folder. The program that serves it
// holds an advisory lock (flock) on the folder itself for the rest of its life; the kernel lets
// it go when the process ends, however it ends. This is the guard where the desktop's own
// single-instance hand-over cannot work (no session bus, or two programs on different buses).
// Only the window program takes it: qv-harness and other tools do not, and the store copes with
// a second writer on its own.
//
// Thread rules: call on the main thread at start-up, before the store is opened.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "util/result.h"

namespace qv {

// The lock held: the folder's open descriptor. The lock goes with it (or with the process).
class DataDirLock {
 public:
  explicit DataDirLock(int fd) : fd_(fd) {}
  DataDirLock(DataDirLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DataDirLock& operator=(DataDirLock&&) = delete;
  ~DataDirLock();

 private:
  int fd_;
};

// Creates `dir` as the setup hook does (when missing) and takes its lock, waiting up to `wait`
// for a holder to let it go: a program that is closing holds it for its last writes, and a start
// right after a close should not be refused for that. Answers the lock, or none when another
// holder kept it all that time; an error when the folder cannot be created or opened. A file
// system that cannot lock at all gives a lock that holds nothing (one line on standard error).
// Each call opens the folder anew, so a second claim in the same process finds it taken too.
Result<std::optional<DataDirLock>> claim_data_dir(const std::string& dir,
                                                  std::chrono::milliseconds wait);

}  // namespace qv
