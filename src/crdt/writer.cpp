/*
 * Appends lib0 encodings to out_: signed varints with a sign bit in the first byte, and floats and
 * 64-bit integers as big-endian bit patterns.
 */
#include "crdt/writer.h"

#include <bit>
#include <cstring>

namespace qv::crdt {

namespace {

void append_big_endian(std::string& out, std::uint64_t bits, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

void Writer::var_int(std::int64_t v) {
  bool negative = v < 0;
  // Negating in unsigned arithmetic gives the magnitude even for the smallest int64, without
  // overflow.
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // For example, -1 gives m = 1 and the single byte 0x41, while 64 gives 0x80 here and 0x01 in the
  // loop.
  u8(static_cast<std::uint8_t>((m > 0x3F ? 0x80 : 0) | (negative ? 0x40 : 0) | (m & 0x3F)));
  m >>= 6;
  while (m > 0) {
    u8(static_cast<std::uint8_t>((m > 0x7F ? 0x80 : 0) | (m & 0x7F)));
    m >>= 7;
  }
}

void Writer::float32(float v) { append_big_endian(out_, std::bit_cast<std::uint32_t>(v), 4); }

void Writer::float64(double v) { append_big_endian(out_, std::bit_cast<std::uint64_t>(v), 8); }

void Writer::big_int64(std::int64_t v) {
  append_big_endian(out_, static_cast<std::uint64_t>(v), 8);
}

}  // namespace qv::crdt
