// Fatal start-up failures: one line on standard error, then the process ends with status 101.
// Start-up knows no fallback and no retry, so every failure on its road ends here.
#pragma once

#include <functional>
#include <string_view>

namespace qv {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal(std::string_view message);

// The same end, with `tell_user` run between the line and the exit (a window that shows the
// user why: the line is written first, so the reason is on standard error whatever the window
// does).
[[noreturn]] void fatal(std::string_view message, const std::function<void()>& tell_user);

}  // namespace qv
