/*
 * Encodes bytes as padded standard base64 and decodes it back strictly, both through one 64-symbol
 * alphabet and a 256-entry reverse table built from it at compile time. Encoding packs each three
 * bytes into a 24-bit value and emits four 6-bit symbols, finishing a short tail with "=".
 * Decoding walks four-symbol groups and accepts "=" only in the padded slots of the final group.
 * It rejects any character outside the alphabet, and any set bit that the padding would discard.
 */
#include "util/base64.h"

#include <array>
#include <cstdint>

namespace qv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> t{};
  // Every entry starts at -1, so "=", white space and any other character outside the alphabet
  // read as invalid.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes; for example, 5 bytes give (5+2)/3*4 =
  // 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto b = [&](std::size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte fills one symbol and 2 bits of a second, followed by "=="; two leftover
  // bytes fill three symbols and one "=".
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = b(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = (b(i) << 16) | (b(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      // The padded slots of the last group shift in zero bits, so v stays a 24-bit value and its
      // bytes come out with the same shifts as a full group.
      if (last && k >= 4 - pad) {
        if (c != '=') return std::nullopt;
        v <<= 6;
        continue;
      }
      int8_t d = kDecode[c];
      if (d < 0) return std::nullopt;
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    // "AQ==" gives v = 16<<12 = 0x10000 and the byte 0x01. "AR==" gives 17<<12 = 0x11000, whose
    // low bits 0x1000 are set.
    if (last && pad == 2) {
      if (v & 0xFFFF) return std::nullopt;  // the unused bits of the last symbol must be zero
      out += static_cast<char>(v >> 16);
    } else if (last && pad == 1) {
      if (v & 0xFF) return std::nullopt;
      out += static_cast<char>(v >> 16);
      out += static_cast<char>((v >> 8) & 0xFF);
    } else {
      out += static_cast<char>(v >> 16);
      out += static_cast<char>((v >> 8) & 0xFF);
      out += static_cast<char>(v & 0xFF);
    }
  }
  return out;
}

}  // namespace qv
