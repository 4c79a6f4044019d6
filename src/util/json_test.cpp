#include "util/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

std::string nested_arrays(int depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

TEST(JsonReading, RefusesNestingDeeperThanTheLimitWithoutBuildingIt) {
  struct Case {
    std::string text;
    bool read;
  } cases[] = {
      {nested_arrays(kMaxJsonDepth), true},
      {nested_arrays(kMaxJsonDepth - 1, "{}"), true},
      {nested_arrays(kMaxJsonDepth + 1), false},
      {nested_arrays(kMaxJsonDepth, "{}"), false},
      {nested_arrays(kMaxJsonDepth, R"({"a":1})"), false},
      // Deep enough that writing or copying it recursively overflows any thread's stack.
      {nested_arrays(1'000'000), false},
      {std::string(R"({"a":)") + nested_arrays(100'000) + "}", false},
  };
  for (const Case& c : cases) {
    std::optional<Json> value = parse_json(c.text);
    EXPECT_EQ(value.has_value(), c.read) << c.text.size();
    if (value) {
      EXPECT_EQ(dump_json(*value), c.text);
    }
  }
}

TEST(JsonReading, NamesTheTopLevelMembersThatWereCut) {
  std::string deep = nested_arrays(kMaxJsonDepth);
  JsonReading reading =
      read_json(R"({"id":7,"args":{"body":)" + deep + R"(},"more":)" + deep + R"(,"end":true})");
  ASSERT_TRUE(reading.value);
  EXPECT_EQ(reading.cut, (std::vector<std::string>{"args", "more"}));
  EXPECT_EQ((*reading.value)["id"], 7);
  EXPECT_EQ((*reading.value)["end"], true);
  // What is left of a cut member stops at the limit.
  EXPECT_EQ(dump_json((*reading.value)["more"]), nested_arrays(kMaxJsonDepth - 1));

  EXPECT_EQ(read_json(nested_arrays(kMaxJsonDepth + 1)).cut, std::vector<std::string>{""});
  EXPECT_TRUE(read_json(R"({"id":1})").cut.empty());
  EXPECT_FALSE(read_json("[").value);
}

TEST(JsonReading, ReadsLoneSurrogatesAndBytesThatAreNotUtf8AsReplacement) {
  struct Case {
    std::string text;
    std::string value;  // the string read, as UTF-8
  } cases[] = {
      {R"("\ud800")", "\uFFFD"},
      {R"("\udc00")", "\uFFFD"},
      {R"("a\ud800b")", "a\uFFFDb"},
      {R"("\ud800\u0041")", "\uFFFDA"},
      {R"("\ud800\ud800\udc00")", "\uFFFD\U00010000"},
      {R"("\udc00\ud800")", "\uFFFD\uFFFD"},
      {R"("\uD83D\uDE00")", "\U0001F600"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, then plain letters
      {R"("\"\ud800")", "\"\uFFFD"},
      {"\"a\xFF"
       "b\"",
       "a\uFFFDb"},
  };
  for (const Case& c : cases) {
    std::optional<Json> value = parse_json(c.text);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(value->get<std::string>(), c.value) << c.text;
  }
  // Outside strings nothing is rewritten: a key with a lone surrogate is repaired too, and text
  // that is not JSON stays refused.
  EXPECT_EQ(parse_json(R"({"\ud800":1})").value(), Json({{"\uFFFD", 1}}));
  EXPECT_FALSE(parse_json(R"(\ud800)"));
}

}  // namespace
}  // namespace qv
