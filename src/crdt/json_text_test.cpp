/*
 * Table tests for is_json_text: every accepted string must pass and every refused one must fail,
 * and the failing string is printed with the result. The nesting test builds 100000 levels, which
 * only a scan without recursion can handle, and then shows that one missing close bracket fails.
 */
#include "crdt/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::crdt {
namespace {

TEST(JsonText, AcceptsWhatJsonParseAccepts) {
  const std::vector<std::string> accepted = {
      "true",
      "false",
      "null",
      "0",
      "-0",
      "12.5e-3",
      "1E+2",
      "\"\"",
      "\"\\ud83d\"",
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"",
      "[]",
      "{}",
      " \t\r\n[1, [2, {\"a\": null}]] ",
      "{\"link\":{\"href\":\"https://x\"},\"bold\":true}",
      "\"\xC3\xA9\"",
  };
  for (const std::string& t : accepted) EXPECT_TRUE(is_json_text(t)) << t;
}

TEST(JsonText, RefusesWhatJsonParseRefuses) {
  // The two adjacent literals after "{\"a\":1]" have no comma between them, so they form a single
  // entry.
  const std::vector<std::string> refused = {
      "",
      " ",
      "undefined",
      "01",
      "1.",
      ".5",
      "+1",
      "1e",
      "-",
      "tru",
      "nul",
      "[1,]",
      "[,1]",
      "{\"a\"}",
      "{\"a\":1,}",
      "{a:1}",
      "'a'",
      "\"\\x41\"",
      "\"\\u12\"",
      "\"a",
      "\"tab\there\"",
      "[1] [2]",
      "[",
      "]",
      "{\"a\":1]",
      "\xEF\xBB\xBF"
      "1",
      "NaN",
      "\f1",
  };
  for (const std::string& t : refused) EXPECT_FALSE(is_json_text(t)) << t;
}

TEST(JsonText, DeepNestingNeedsNoStack) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_TRUE(is_json_text(deep));
  // Removing one ']' leaves the outermost array unclosed.
  deep.pop_back();
  EXPECT_FALSE(is_json_text(deep));
}

}  // namespace
}  // namespace qv::crdt
