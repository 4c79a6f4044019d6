/*
 * Decodes form-urlencoded text. parse_form_urlencoded splits the query at "&" and each piece at
 * its first "="; form_decode turns each half into bytes and then repairs them to valid UTF-8.
 */
#include "util/form_query.h"

#include "util/text.h"

namespace qv {

std::string form_decode(std::string_view part) {
  std::string bytes;
  bytes.reserve(part.size());
  // A "%" becomes a byte only when two hex digits follow it; otherwise it stays literal and the
  // next characters are read on their own.
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < part.size() && hex_digit_value(part[i + 1]) >= 0 &&
               hex_digit_value(part[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit_value(part[i + 1]) * 16 + hex_digit_value(part[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Bytes are joined before the UTF-8 check, so "%C3%A9" becomes one character.
  return to_valid_utf8(bytes);
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // The "<=" runs the loop once past a trailing "&" or over empty input; that empty piece is
  // skipped, and start then goes beyond the end.
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(start, amp - start);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value =
          eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
      out.emplace_back(form_decode(name), form_decode(value));
    }
    start = amp + 1;
  }
  return out;
}

}  // namespace qv
