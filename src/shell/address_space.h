// The address space the web view's engine needs to start. At its start the engine reserves large
// ranges of addresses (not memory) for its heaps; under a limit on the process's address space
// (RLIMIT_AS, `ulimit -v`) that leaves no room for them it ends the process at once, from inside
// the library, without a word. The limit is inherited by the page's processes, whose engine
// needs the same. The shell checks the limit before the engine starts and refuses clearly.
//
// Thread rules: pure, but for address_space_limit (reads the process's limit).
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

// The smallest limit under which the program and its page start, measured on this platform's
// engine (bench/README.md says how); below it the engine ends the process while it starts.
inline constexpr std::uint64_t kAddressSpaceNeed = std::uint64_t{6} << 30;

// The process's (soft) limit on its address space in bytes; none when it has none.
std::optional<std::uint64_t> address_space_limit();

// Whether the engine can start under `limit` (none: no limit).
constexpr bool address_space_suffices(std::optional<std::uint64_t> limit) {
  return !limit || *limit >= kAddressSpaceNeed;
}

}  // namespace qv
