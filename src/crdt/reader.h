// Reader: a bounds-checked cursor over the bytes of one update, reading the lib0 primitives the
// update encoding is built from (variable-length integers, strings, byte arrays, "any" values).
//
// Errors are sticky: the first failed read records a message with its byte offset and moves the
// cursor to the end, so every later read fails too and returns a zero value. Callers read a whole
// unit and then check ok() once. Nothing is allocated from a length field; a length only has to
// fit the bytes that are left. A Reader borrows its bytes and is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::crdt {

// lib0 integers travel through JavaScript numbers: anything above 2^53 - 1 cannot be an integer
// that a peer wrote.
inline constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;

// The type byte in front of each "any" value.
enum class AnyTag : std::uint8_t {
  kUint8Array = 116,
  kArray = 117,
  kObject = 118,
  kString = 119,
  kTrue = 120,
  kFalse = 121,
  kBigInt = 122,
  kFloat64 = 123,
  kFloat32 = 124,
  kInteger = 125,
  kNull = 126,
  kUndefined = 127,
};

class Reader {
 public:
  explicit Reader(std::string_view bytes)
      : begin_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
        pos_(begin_),
        end_(begin_ + bytes.size()) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool at_end() const { return pos_ == end_; }
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  const std::uint8_t* position() const { return pos_; }
  // Moves the cursor to a position inside the same bytes that an earlier read passed.
  void seek(const std::uint8_t* p) { pos_ = p; }

  // Records `message` (with the current offset) unless an error is already recorded.
  void fail(std::string_view message);

  std::uint8_t u8() {
    if (pos_ == end_) return truncated(), 0;
    return *pos_++;
  }
  // Unsigned LEB128 as lib0 writes it, at most kMaxSafeInteger.
  std::uint64_t var_uint() {
    if (pos_ != end_ && *pos_ < 0x80) return *pos_++;
    return var_uint_slow();
  }
  // lib0's signed form: the first byte holds a continuation bit, a sign bit and six value bits.
  std::int64_t var_int();
  // The next `n` bytes.
  std::string_view bytes(std::uint64_t n);
  // A byte array with its length in front.
  std::string_view var_bytes() { return bytes(var_uint()); }
  // A string with its byte length in front; it must be valid UTF-8, as a strict TextDecoder
  // demands.
  std::string_view var_string();
  // Skips one "any" value, nested arrays and objects included, without recursion.
  // Returns its tag (the outermost one), or kUndefined after an error.
  AnyTag skip_any();

 private:
  void truncated() { fail("unexpected end of update"); }
  std::uint64_t var_uint_slow();
  // Reads the continuation bytes of a variable-length integer whose first bits are `value`.
  std::uint64_t var_continuation(std::uint64_t value, unsigned shift);

  const std::uint8_t* begin_;
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  std::string error_;
};

// Number of UTF-16 code units of valid UTF-8 text: the length a JavaScript string of it has.
std::uint64_t utf16_length(std::string_view utf8);

}  // namespace qv::crdt
