// Text helpers over UTF-8. "Characters" are Unicode scalar values; white space is the Unicode
// White_Space set, which is what the store trims and splits words by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

bool is_valid_utf8(std::string_view text);

// The value of an ASCII hex digit of either case; -1 for any other character.
int hex_digit_value(char c);

// Replaces every invalid UTF-8 sequence by U+FFFD (the WHATWG "decode with replacement" rule:
// one U+FFFD per maximal invalid subpart).
std::string to_valid_utf8(std::string_view bytes);

// U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000.
bool is_white_space(char32_t c);

// Decodes the scalar value at `pos` of valid UTF-8 text and advances `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);

// White space removed at both ends. `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// The first `max_chars` characters of valid UTF-8 text.
std::string_view cut_chars(std::string_view text, std::size_t max_chars);

// Number of maximal runs of characters outside the white-space set.
std::size_t count_words(std::string_view text);

// The words of `text` joined by single spaces (U+0020).
std::string join_words(std::string_view text);

// The method upper-cased as the full Unicode case mapping would, for the purpose of matching it
// against ASCII method names: ASCII letters are upper-cased, and so are the few non-ASCII
// characters whose upper case is ASCII (U+017F LONG S → "S", U+0131 DOTLESS I → "I", the
// ligatures U+FB00–U+FB06 → "FF", "FI", "FL", "FFI", "FFL", "ST", "ST"). Every other character's
// upper case is non-ASCII, can never match, and is kept as it stands.
std::string upper_case_method(std::string_view method);

}  // namespace qv
