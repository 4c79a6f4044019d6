#include "shell/bridge.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(BridgeMessage, TakesTheIdCommandAndArguments) {
  auto m = parse_bridge_message(R"({"id":12,"cmd":"local_api","args":{"method":"GET"}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id_json, "12");
  EXPECT_EQ(m->cmd, "local_api");
  EXPECT_EQ(m->args, Json({{"method", "GET"}}));

  auto bare = parse_bridge_message(R"({"cmd":"local_info"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->id_json, "null");
  EXPECT_EQ(bare->args, Json::object());
}

TEST(BridgeMessage, RefusesWhatIsNotACall) {
  for (const char* text : {"", "local_info", "[]", R"({"id":1})", R"({"id":1,"cmd":5})",
                           R"({"id":1,"cmd":"local_info")"}) {
    EXPECT_FALSE(parse_bridge_message(text)) << text;
  }
}

}  // namespace
}  // namespace qv
