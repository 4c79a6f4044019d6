/*
 * Creates the data folder when missing, opens it and takes an exclusive non-blocking flock on it,
 * retrying every 50 ms until the deadline. The open descriptor is owned by a DataDirLock, whose
 * destructor closes it and so lets the lock go; a claim that gives up drops its DataDirLock the
 * same way.
 */
#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/setup.h"

namespace qv {
namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(50);

}  // namespace

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<DataDirLock>> claim_data_dir(const std::string& dir,
                                                  std::chrono::milliseconds wait) {
  QV_TRY_STATUS(create_data_dir(dir));
  // Not inherited by the web view's processes, which may outlive this one for a moment.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot open the data directory " + dir + ": " + std::strerror(errno)};
  DataDirLock held(fd);
  auto deadline = std::chrono::steady_clock::now() + wait;
  // EINTR retries at once. Any error other than EWOULDBLOCK goes on without a lock. A wait of zero
  // gives up after a single try, since the deadline has already passed.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      std::fprintf(stderr, "[docs-desktop] the data directory cannot be locked (%s): going on\n",
                   std::strerror(errno));
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::optional<DataDirLock>();
    std::this_thread::sleep_for(kRetryEvery);
  }
  return std::optional<DataDirLock>(std::move(held));
}

}  // namespace qv
