/*
 * Makes a prefixed identifier from 16 bytes from getrandom. It stamps the UUID version-4 and
 * variant bits, then writes the bytes as 32 lower-case hex digits.
 */
#include "util/ids.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace qv {

std::string new_id(std::string_view prefix) {
  unsigned char b[16];
  std::size_t got = 0;
  // getrandom can return fewer bytes than asked, or fail with EINTR, so the loop retries until all
  // 16 are filled.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no random source: nothing sensible can be made
    }
    got += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(prefix);
  for (unsigned char c : b) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace qv
