/*
 * Each take drops reload times at least kWithin old, then admits the stop only if fewer than
 * kMaxReloads remain. Refused stops are never recorded.
 */
#include "shell/page_recovery.h"

namespace qv {

bool ReloadBudget::take(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kWithin) reloads_.pop_front();
  if (reloads_.size() >= static_cast<std::size_t>(kMaxReloads)) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace qv
