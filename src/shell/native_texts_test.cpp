// The shell's own texts: one row for each of the page's languages, each with the placeholders
// of the English row, so that no window shows a brace or leaves a value out.
#include "shell/native_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>

#include "shell/page_language.h"

namespace qv {
namespace {

// A multiset keeps counts, so a placeholder that is repeated or dropped in a translation shows as
// a difference. For example, "{product} {dir}" gives {dir, product}. Only word characters inside
// braces count, so a lone "{" is ignored.
std::multiset<std::string> placeholders(const char* text) {
  std::multiset<std::string> names;
  std::regex name(R"(\{(\w+)\})");
  for (std::cregex_iterator it(text, text + std::strlen(text), name), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// Every code must also be a page language, the row found must carry that same code, and every
// non-English text must differ from the English one. This catches a row that was copied without
// being translated.
TEST(NativeTexts, EveryPageLanguageHasItsRowWithTheEnglishPlaceholders) {
  const NativeTexts& en = native_texts("en");
  for (const char* code :
       {"en", "ko", "jp", "es", "fr", "pt", "id", "th", "hi", "bn", "ta", "te", "mr"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(is_page_language(code));
    const NativeTexts& t = native_texts(code);
    EXPECT_STREQ(t.code, code);
    // Pointers to members let each text be checked the same way. A text field added to NativeTexts
    // must also be added here, or it is not checked.
    const char* NativeTexts::*fields[] = {&NativeTexts::close,
                                          &NativeTexts::running_title,
                                          &NativeTexts::running_detail,
                                          &NativeTexts::cannot_start_title,
                                          &NativeTexts::cannot_start_detail,
                                          &NativeTexts::memory_detail,
                                          &NativeTexts::stopping_title,
                                          &NativeTexts::stopping_detail};
    for (auto field : fields) {
      EXPECT_EQ(placeholders(t.*field), placeholders(en.*field)) << t.*field;
      if (std::string_view(code) != "en") {
        EXPECT_STRNE(t.*field, en.*field);
      }
    }
  }
  // An unknown code and an empty code both fall back to the English row.
  EXPECT_STREQ(native_texts("xx").code, "en");
  EXPECT_STREQ(native_texts("").code, "en");
}

TEST(NativeTexts, FillReplacesTheNamedPlaceholdersOnce) {
  // The value "/a/{product}" is inserted as it is, not filled again, because filling is a single
  // pass over the text.
  EXPECT_EQ(fill_text("{product} keeps {dir}", {{"product", "Docs"}, {"dir", "/a/{product}"}}),
            "Docs keeps /a/{product}");
  // A name that is not among the values, and an unclosed brace, are both left as written.
  EXPECT_EQ(fill_text("{unknown} and {", {{"product", "Docs"}}), "{unknown} and {");
  EXPECT_EQ(fill_text("", {}), "");
}

}  // namespace
}  // namespace qv
