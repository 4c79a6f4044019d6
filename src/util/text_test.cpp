#include "util/text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Text, TrimUsesUnicodeWhiteSpace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u3000 a b\u00a0\t", "a b"},
      {"\u200b a", "\u200b a"},  // zero-width space is not white space
      {"   ", ""},
      {"\u0085x\u2029", "x"},
      {"\u1680\u202f\u205fé", "é"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Text, CutCountsScalarValuesNotBytes) {
  std::string astral;
  for (int i = 0; i < 150; ++i) astral += "\U0001F600";
  EXPECT_EQ(cut_chars(astral, 200), astral);
  EXPECT_EQ(cut_chars(astral, 2), "\U0001F600\U0001F600");
  EXPECT_EQ(cut_chars("héllo", 2), "hé");
}

TEST(Text, WordsAndExcerptJoin) {
  EXPECT_EQ(count_words("  one,\ttwo \n"), 2u);
  EXPECT_EQ(join_words("  one,\ttwo \n"), "one, two");
  EXPECT_EQ(count_words("\u00a0\u3000"), 0u);
  EXPECT_EQ(join_words("a\u2028b"), "a b");
}

TEST(Text, Utf8ValidationAndReplacement) {
  EXPECT_TRUE(is_valid_utf8("h\xc3\xa9"));
  EXPECT_FALSE(is_valid_utf8("\xc3"));
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  // One U+FFFD per maximal invalid subpart, as the WHATWG decoder does.
  EXPECT_EQ(to_valid_utf8("a\xe0\x80z"), "a\uFFFD\uFFFDz");
  EXPECT_EQ(to_valid_utf8("a\xe2\x82z"), "a\uFFFDz");
  EXPECT_EQ(to_valid_utf8("\xff"), "\uFFFD");
}

TEST(Text, MethodUpperCaseMatchesFullCaseMapping) {
  EXPECT_EQ(upper_case_method("get"), "GET");
  EXPECT_EQ(upper_case_method("pAtCh"), "PATCH");
  EXPECT_EQ(upper_case_method("po\u017Ft"), "POST");     // LATIN SMALL LETTER LONG S
  EXPECT_EQ(upper_case_method("po\uFB06"), "POST");      // LATIN SMALL LIGATURE ST
  EXPECT_EQ(upper_case_method("g\u00e9t"), "G\u00e9T");  // non-ASCII upper case never matches
}

}  // namespace
}  // namespace qv
