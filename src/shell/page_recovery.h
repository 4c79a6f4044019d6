// What the window does when its web process ends while the program runs (a crash, the memory
// limit, the process killed): it loads the page again at the address it had, so the open
// document reopens from the store, and once the page has loaded it tells the page, which shows
// the user a notice (the window event "docs-desktop:page-reloaded", no detail). A page that
// keeps stopping is not loaded forever: once it has stopped kMaxReloads times within kWithin,
// the next stop ends the reloading, and the window says so in a small native message instead.
//
// Thread rules: main thread only (a plain value).
#pragma once

#include <chrono>
#include <deque>

namespace qv {

class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxReloads = 3;
  static constexpr auto kWithin = std::chrono::seconds(60);

  // Whether the page that stopped at `now` may be loaded again; a yes counts as one reload.
  bool take(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;  // within kWithin of the last take, oldest first
};

}  // namespace qv
