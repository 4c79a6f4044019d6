/*
 * Reads the soft address-space limit; none when getrlimit fails or the limit is unlimited.
 */
#include "shell/address_space.h"

#include <sys/resource.h>

namespace qv {

std::optional<std::uint64_t> address_space_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace qv
