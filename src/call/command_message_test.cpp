/*
 * Checks read_command_message on posted texts: the fields it takes, that every readable id gets an
 * answer or a refusal even with a bad command or very deep nesting, and that a text with no
 * readable id gives none.
 */
#include "call/command_message.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Arrays nested `depth` levels; deep(2) is "[[]]".
std::string deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(CommandMessage, TakesTheIdCommandArgumentsAndKey) {
  auto m = read_command_message(R"({"id":12,"cmd":"local_api","args":{"method":"GET"},"key":"k"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id_json, "12");
  EXPECT_EQ(m->cmd, "local_api");
  EXPECT_EQ(m->args, Json({{"method", "GET"}}));
  EXPECT_EQ(m->key, "k");
  EXPECT_FALSE(m->refusal);

  auto bare = read_command_message(R"({"cmd":"local_info"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->id_json, "null");
  EXPECT_EQ(bare->args, Json::object());
  EXPECT_EQ(bare->key, std::nullopt);
}

TEST(CommandMessage, EveryReadableIdIsAnswered) {
  const std::string not_a_name = "invalid call: `cmd` is not a string";
  const std::string too_deep = "invalid call: nested deeper than 1000 levels";
  // Each case gives the id text expected back and the refusal, none when the call is carried out;
  // deep arguments, deep extra members and an id 999 levels deep keep the id readable.
  struct Case {
    std::string text;
    std::string id_json;
    std::optional<std::string> refusal;
  } cases[] = {
      {R"({"id":1})", "1", not_a_name},
      {R"({"id":"L1","args":{}})", R"("L1")", not_a_name},
      {R"({"id":1,"cmd":5})", "1", not_a_name},
      {R"({"id":1,"cmd":null})", "1", not_a_name},
      {R"({"id":[1,{"a":2}],"cmd":["local_info"]})", R"([1,{"a":2}])", not_a_name},
      {R"({"id":2,"cmd":"local_api","args":{"body":)" + deep(1'000'000) + "}}", "2", too_deep},
      {R"({"id":3,"cmd":"local_api","extra":)" + deep(100'000) + "}", "3", too_deep},
      {R"({"cmd":"local_api","id":4,"args":)" + deep(100'000) + "}", "4", too_deep},
      {R"({"id":)" + deep(999) + R"(,"cmd":"local_info"})", deep(999), std::nullopt},
      // A lone surrogate anywhere is read as U+FFFD, never a lost call.
      {R"({"id":"\ud800","cmd":"local_info"})", "\"\uFFFD\"", std::nullopt},
      {R"({"id":5,"cmd":"local_api","args":{"body":{"title":"a\udc00"}}})", "5", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<CommandMessage> m = read_command_message(c.text);
    ASSERT_TRUE(m) << c.text.substr(0, 80);
    EXPECT_EQ(m->id_json, c.id_json) << c.text.substr(0, 80);
    EXPECT_EQ(m->refusal, c.refusal) << c.text.substr(0, 80);
  }
  // The repair also reaches the arguments: the lone low surrogate comes back as U+FFFD inside the
  // value.
  auto repaired = read_command_message(R"({"id":5,"cmd":"local_api","args":{"t":"a\udc00"}})");
  EXPECT_EQ(repaired->args["t"], "a\uFFFD");
}

// No id to answer: empty or non-JSON text, non-objects, an unclosed object, and an id nested past
// the limit, whether it comes before or after `cmd`.
TEST(CommandMessage, NoneWithoutAReadableId) {
  for (std::string text : {std::string(""), std::string("local_info"), std::string("[]"),
                           std::string("5"), std::string(R"({"id":1,"cmd":"local_info")"),
                           R"({"id":)" + deep(100'000) + R"(,"cmd":"local_info"})",
                           R"({"cmd":"local_info","id":)" + deep(1001) + "}"}) {
    EXPECT_FALSE(read_command_message(text)) << text.substr(0, 80);
  }
}

}  // namespace
}  // namespace qv
