// Fatal start-up failures: one line on standard error, then the process ends with status 101.
// Start-up knows no fallback and no retry, so every failure on its road ends here.
#pragma once

#include <string_view>

namespace qv {

inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal(std::string_view message);

}  // namespace qv
