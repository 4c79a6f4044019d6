#include "util/text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Text, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u3000 a b\u00a0\t"), "a b");
  EXPECT_EQ(trim_white_space("\u200b a"), "\u200b a");  // zero-width space is not white space
  EXPECT_EQ(trim_white_space("   "), "");
}

}  // namespace
}  // namespace qv
