// application/x-www-form-urlencoded parsing as the WHATWG URL Standard defines it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Splits at "&" (empty pieces skipped), then at the first "=" (none: empty value); in name and
// value "+" becomes a space, %XX escapes are decoded (a "%" not followed by two hex digits stays
// as it is) and the bytes are read as UTF-8 with invalid sequences replaced by U+FFFD.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

// Percent-decoding of one name or value, with "+" as a space, as above.
std::string form_decode(std::string_view part);

}  // namespace qv
