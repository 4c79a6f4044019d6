/*
 * UTF-8 helpers built on one scanner, valid_sequence_length, which checks a single sequence
 * against the well-formed byte ranges and reports how far an invalid one got. is_valid_utf8 and
 * to_valid_utf8 walk the text sequence by sequence with it. next_scalar decodes without checking,
 * so the trimming, cutting and word helpers expect valid text, and upper_case_method decodes only
 * the sequences the scanner has accepted.
 */
#include "util/text.h"

#include <cstdint>

namespace qv {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
namespace {

// Length of the valid UTF-8 sequence that starts at `i`, or 0 when none does (and then
// `bad_len` is the length of the maximal invalid subpart to replace by one U+FFFD).
std::size_t valid_sequence_length(std::string_view s, std::size_t i, std::size_t& bad_len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // bad_len starts at 1 so that a bad lead byte, or a failure at the first continuation byte,
  // replaces only the lead byte.
  bad_len = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only encode overlong forms of ASCII, so two-byte leads start at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // Narrowing the first continuation byte rejects overlong forms after E0 and F0, UTF-16
    // surrogates after ED, and values above U+10FFFF after F4; ED A0 80 fails because A0 is above
    // 9F.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char t = b(i + k);
    unsigned char l = (k == 1) ? lo : 0x80;
    unsigned char h = (k == 1) ? hi : 0xBF;
    if (t < l || t > h) return 0;
    // Each accepted continuation byte lengthens the invalid subpart: E2 82 followed by 'z' fails
    // with bad_len 2, giving one U+FFFD, while E0 80 fails at once with bad_len 1, giving one
    // U+FFFD for E0 and another for 80.
    bad_len = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t bad;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = valid_sequence_length(text, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t bad;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = valid_sequence_length(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // `bad` counts the lead byte plus the continuation bytes that were still acceptable.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t next_scalar(std::string_view s, std::size_t& pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  // The mask keeps the payload bits of the lead byte, 0x1F, 0x0F or 0x07; for é (C3 A9) v is 0x03,
  // then (0x03 << 6) | 0x29 = 0xE9.
  char32_t v = c & (0x3F >> extra);
  ++pos;
  for (int k = 0; k < extra && pos < s.size(); ++k, ++pos) {
    v = (v << 6) | (static_cast<unsigned char>(s[pos]) & 0x3F);
  }
  return v;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0, end = text.size();
  // Leading: walk forward over white space.
  while (start < end) {
    std::size_t p = start;
    if (!is_white_space(next_scalar(text, p))) break;
    start = p;
  }
  // Trailing: step back to the start of each last character.
  while (end > start) {
    std::size_t q = end - 1;
    while (q > start && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80) --q;
    std::size_t p = q;
    if (!is_white_space(next_scalar(text, p))) break;
    end = q;
  }
  return text.substr(start, end - start);
}

std::string_view cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  // With fewer than max_chars characters the loop stops at the end and the whole text comes back.
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) next_scalar(text, pos);
  return text.substr(0, pos);
}

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    bool space = is_white_space(next_scalar(text, pos));
    // A word is counted only where white space (or the start) turns into a non-space character, so
    // a run of any length counts once.
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

std::string join_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    bool space = is_white_space(next_scalar(text, pos));
    if (space) {
      in_word = false;
      continue;
    }
    // The space goes before every word but the first, so white space at either end leaves nothing;
    // word bytes are copied unchanged.
    if (!in_word && !out.empty()) out += ' ';
    out.append(text.substr(start, pos - start));
    in_word = true;
  }
  return out;
}

std::string upper_case_method(std::string_view method) {
  std::string out;
  out.reserve(method.size());
  for (std::size_t pos = 0; pos < method.size();) {
    std::size_t start = pos;
    unsigned char c = static_cast<unsigned char>(method[pos]);
    if (c < 0x80) {
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ++pos;
      continue;
    }
    std::size_t bad;
    std::size_t n = valid_sequence_length(method, pos, bad);
    if (n == 0) {  // not text at all: keep the byte, it cannot match
      out += method[pos++];
      continue;
    }
    char32_t v = next_scalar(method, pos);
    switch (v) {
      case 0x017F:
        out += "S";
        break;
      case 0x0131:
        out += "I";
        break;
      case 0xFB00:
        out += "FF";
        break;
      case 0xFB01:
        out += "FI";
        break;
      case 0xFB02:
        out += "FL";
        break;
      case 0xFB03:
        out += "FFI";
        break;
      case 0xFB04:
        out += "FFL";
        break;
      case 0xFB05:
      case 0xFB06:
        out += "ST";
        break;
      default:
        out.append(method.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace qv
