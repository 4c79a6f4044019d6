// Writer: appends the lib0 primitives of the update encoding to a growing byte string, in the
// canonical (shortest) form lib0 itself writes. Any value is one of the AnyTag bytes (reader.h)
// followed by its payload: write the tag with u8 and the payload with the matching call
// (var_int, float32, float64, big_int64, var_string, var_bytes, or var_uint for a count).
// A Writer is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::crdt {

class Writer {
 public:
  const std::string& bytes() const& { return out_; }
  std::string take() && { return std::move(out_); }
  std::size_t size() const { return out_.size(); }
  void reserve(std::size_t n) { out_.reserve(n); }

  void u8(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void var_uint(std::uint64_t v) {
    while (v > 0x7F) {
      u8(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  // lib0's signed form (sign in bit 6 of the first byte).
  void var_int(std::int64_t v);
  void raw(std::string_view b) { out_.append(b); }
  void raw(const std::uint8_t* begin, const std::uint8_t* end) {
    out_.append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
  }
  void var_bytes(std::string_view b) {
    var_uint(b.size());
    raw(b);
  }
  void var_string(std::string_view utf8) { var_bytes(utf8); }
  // Big-endian, as lib0's DataView writes them.
  void float32(float v);
  void float64(double v);
  void big_int64(std::int64_t v);

  // Inserts bytes at `pos`, moving what follows (for counts known only after their items).
  void insert(std::size_t pos, std::string_view b) { out_.insert(pos, b); }

 private:
  std::string out_;
};

}  // namespace qv::crdt
