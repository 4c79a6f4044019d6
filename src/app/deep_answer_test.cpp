// Service answers nested deeper than the JSON limit: read as unreadable answers, never built
// (writing one back out used to recurse once per level and overflow the worker's stack).
#include <gtest/gtest.h>

#include "app/cloud_commands.h"
#include "app/commands_testing.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CommandTest;

// One array nested `depth` levels deep; for example, deep(2) is "[[]]".
std::string deep(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The answer a command gives for a body it cannot read, keeping the service's status;
// bad_response(401) begins {"status":401,"data":{"error":...
std::string bad_response(int status) {
  return R"({"status":)" + std::to_string(status) +
         R"(,"data":{"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}}})";
}

class DeepAnswerTest : public CommandTest {};

TEST_F(DeepAnswerTest, IsAnUnreadableAnswer) {
  // The request to script, the status and body the fake replies with, and the whole answer the
  // command must give.
  struct Case {
    const char* method;
    const char* route;
    int status;
    std::string body;
    std::string expected;
  } cases[] = {
      {"POST", "/auth/login", 401, deep(100'000), bad_response(401)},
      {"POST", "/auth/login", 401, R"({"error":)" + deep(kMaxJsonDepth) + "}", bad_response(401)},
      {"POST", "/auth/login", 200, deep(1'000'000),
       R"({"status":502,"data":{"error":{"code":"SERVER_ERROR","message":"No session in response"}}})"},
      {"POST", "/auth/register", 409, deep(100'000), bad_response(409)},
      {"GET", "/api/docs-hub/documents", 200, deep(100'000), bad_response(200)},
      // Just inside the limit, the answer is read and written back whole.
      {"GET", "/api/docs-hub/documents", 200, deep(kMaxJsonDepth - 2),
       R"({"status":200,"data":)" + deep(kMaxJsonDepth - 2) + "}"},
  };
  fake.add_user("ada@example.com", "pw", "Ada");
  // Each case starts from fresh scripts and a held access token, then goes through the command its
  // route belongs to. Only the first 200 characters are compared, together with the size, so a
  // failure prints a short line rather than a million brackets.
  for (const Case& c : cases) {
    fake.clear_scripts();
    fake.script(c.method, c.route, Script::reply(c.status, c.body));
    set_access_token(cloud(), "at_held");
    CommandResult answer = std::string(c.route) == "/auth/login"
                               ? commands::auth_login(app, "ada@example.com", "pw")
                           : std::string(c.route) == "/auth/register"
                               ? commands::auth_register(app, "Ada", "ada@example.com", "pw")
                               : commands::cloud_api(app, c.method, c.route, nullptr);
    ASSERT_TRUE(answer.ok()) << c.route;
    EXPECT_EQ(answer->substr(0, 200), c.expected.substr(0, 200)) << c.route << " " << c.status;
    EXPECT_EQ(answer->size(), c.expected.size()) << c.route << " " << c.status;
  }
}

// A refresh reply too deep to read counts as no reply: the call answers NETWORK_ERROR with status
// 0, the access token is dropped and the stored refresh token is kept.
TEST_F(DeepAnswerTest, RefreshAnswerTooDeepToReadIsOfflineLikeAnAnswerWithoutAToken) {
  signed_in_user();
  const std::optional<std::string> stored = load_refresh_token(cloud());
  fake.script("POST", "/auth/refresh", Script::reply(200, deep(100'000)));
  auto answer = commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr);
  ASSERT_QV_OK(answer);
  EXPECT_EQ(*answer,
            R"({"status":0,"data":{"error":{"code":"NETWORK_ERROR","message":"Network error"}}})");
  EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  EXPECT_EQ(load_refresh_token(cloud()), stored);
}

}  // namespace
}  // namespace qv
