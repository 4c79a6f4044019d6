// The texts of the shell's own message windows (native_message.h), in the page's thirteen
// interface languages, and the choice of the language they are shown in: the one the page shows
// (page_language.h). Placeholders in braces are filled with fill_text.
//
// Thread rules: pure; the table is static data.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

struct NativeTexts {
  const char* code;  // the page's language code ("jp" for Japanese)
  const char* close;
  const char* running_title;        // {product}
  const char* running_detail;       // {product} {dir}
  const char* cannot_start_title;   // {product}
  const char* cannot_start_detail;  // {product} {dir} {reason}
  const char* memory_detail;        // {product} {limit} {need}, megabytes
  const char* stopping_title;
  const char* stopping_detail;  // {product} {times}
};

// The texts in the language with the page's code `code`; English for any other.
const NativeTexts& native_texts(std::string_view code);

// `text` with each "{name}" of `values` replaced by its value (values are not scanned again).
std::string fill_text(std::string_view text,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace qv
