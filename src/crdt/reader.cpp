/*
 * Reads lib0 primitives from a borrowed byte range. Every failure goes through fail(), which keeps
 * only the first message and moves the cursor to the end, so later reads hit truncation and return
 * zeros. Variable-length integers share var_continuation, which var_uint_slow and var_int enter
 * with different starting bits. skip_any walks nested any values with an explicit stack instead of
 * recursion.
 */
#include "crdt/reader.h"

#include <vector>

#include "util/text.h"

namespace qv::crdt {

void Reader::fail(std::string_view message) {
  if (error_.empty()) {
    error_.append(message).append(" at byte ").append(std::to_string(offset()));
  }
  // Jumping to the end makes every later read find no bytes, so the message recorded first, with
  // its offset, is the one that stays.
  pos_ = end_;
}

std::uint64_t Reader::var_uint_slow() { return var_continuation(0, 0); }

// Adds seven bits per byte at `shift`, and checks each nonzero group before adding it, so the sum
// never passes kMaxSafeInteger and cannot overflow. For example, seven 0x80 bytes and then 0x10
// put 16 at shift 49, which is 2^53 and fails.
std::uint64_t Reader::var_continuation(std::uint64_t value, unsigned shift) {
  while (true) {
    if (pos_ == end_) return truncated(), 0;
    std::uint8_t b = *pos_++;
    std::uint64_t payload = b & 0x7F;
    if (payload != 0) {
      // Zero padding bytes are harmless (lib0 reads them), value bits past 2^53 are not.
      if (shift >= 53) return fail("integer out of range"), 0;
      value += payload << shift;
      if (value > kMaxSafeInteger) return fail("integer out of range"), 0;
    }
    if (b < 0x80) return value;
    // Holding the shift at 70 stops long runs of zero padding from growing it further; any nonzero
    // byte at that point fails above.
    if (shift < 64) shift += 7;
  }
}

std::int64_t Reader::var_int() {
  std::uint8_t first = u8();
  std::uint64_t value = first & 0x3F;
  bool negative = (first & 0x40) != 0;
  // The continuation starts at shift 6 because the first byte holds only six value bits. For
  // example, C0 89 7A gives 9<<6 + 122<<13 = 1000000, which is then negated.
  if (first & 0x80) value = var_continuation(value, 6);
  auto magnitude = static_cast<std::int64_t>(value);
  return negative ? -magnitude : magnitude;
}

std::string_view Reader::bytes(std::uint64_t n) {
  // The length is checked against the bytes left before any use, so a huge length fails as
  // truncation and nothing is copied; the view points into the input.
  if (n > remaining()) return truncated(), std::string_view();
  std::string_view out(reinterpret_cast<const char*>(pos_), static_cast<std::size_t>(n));
  pos_ += n;
  return out;
}

std::string_view Reader::var_string() {
  std::string_view s = var_bytes();
  if (!is_valid_utf8(s)) {
    fail("invalid UTF-8 in a string");
    return std::string_view();
  }
  return s;
}

AnyTag Reader::skip_any() {
  struct Open {
    std::uint64_t left;  // values still to read in this array or object
    bool object;         // an object reads a key before each value
  };
  // There is one entry per open non-empty array or object, so memory grows with nesting depth
  // rather than with a declared count.
  std::vector<Open> open;
  AnyTag outer = AnyTag::kUndefined;
  bool first = true;
  do {
    if (!first) {
      Open& top = open.back();
      // A finished container is popped, and `continue` jumps to the loop test, which ends the walk
      // once the outermost container closes.
      if (top.left == 0) {
        open.pop_back();
        continue;
      }
      --top.left;
      if (top.object) var_string();
    }
    std::uint8_t tag = u8();
    if (!ok()) break;
    if (tag < static_cast<std::uint8_t>(AnyTag::kUint8Array) ||
        tag > static_cast<std::uint8_t>(AnyTag::kUndefined)) {
      fail("unknown any type " + std::to_string(tag));
      break;
    }
    if (first) outer = static_cast<AnyTag>(tag);
    first = false;
    switch (static_cast<AnyTag>(tag)) {
      case AnyTag::kUndefined:
      case AnyTag::kNull:
      case AnyTag::kTrue:
      case AnyTag::kFalse:
        break;
      case AnyTag::kInteger:
        var_int();
        break;
      case AnyTag::kFloat32:
        bytes(4);
        break;
      case AnyTag::kFloat64:
      case AnyTag::kBigInt:
        bytes(8);
        break;
      case AnyTag::kString:
        var_string();
        break;
      case AnyTag::kUint8Array:
        var_bytes();
        break;
      case AnyTag::kArray:
      case AnyTag::kObject: {
        std::uint64_t n = var_uint();
        // Empty containers are never pushed, so a count of zero ends the value at once.
        if (n > 0) open.push_back({n, tag == static_cast<std::uint8_t>(AnyTag::kObject)});
        break;
      }
    }
  } while (ok() && !open.empty());
  // kUndefined is also a real tag, so callers tell the two cases apart with ok().
  return ok() ? outer : AnyTag::kUndefined;
}

// Adds one for every byte that is not a continuation byte and one more for each four-byte lead.
// For example, "a😀b" gives 1 + 2 + 1 = 4.
std::uint64_t utf16_length(std::string_view utf8) {
  // One unit per scalar value, two for those above U+FFFF (four-byte sequences).
  std::uint64_t units = 0;
  for (unsigned char c : utf8) {
    units += (c & 0xC0) != 0x80;
    units += c >= 0xF0;
  }
  return units;
}

}  // namespace qv::crdt
