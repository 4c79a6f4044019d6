// The account commands against a service that is down, slow, resetting connections or answering
// garbage: each answers within its time limit, and nothing local is lost but what sign-out clears.
#include <gtest/gtest.h>

#include <future>

#include "app/cloud_commands.h"
#include "app/commands_testing.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CommandTest;
using testing::RecordingChannel;

// Each condition is one instantiation of every test below.
enum class Condition { down, slow, resetting, garbage };

// These routes are scripted for the slow, resetting and garbage conditions. The down condition
// stops the fake service entirely.
const char* kRoutes[][2] = {
    {"POST", "/auth/login"},
    {"POST", "/auth/register"},
    {"POST", "/auth/refresh"},
    {"POST", "/auth/logout"},
    {"GET", "/api/docs-hub/me"},
    {"GET", "/api/docs-hub/documents"},
    {"POST", "/api/service-chat/docs/turn"},
};

// This is the answer that both cloud_api and sign-in give when the service cannot be reached or
// resets the connection.
const std::string kNetworkError =
    R"({"status":0,"data":{"error":{"code":"NETWORK_ERROR","message":"Network error"}}})";

class ReliabilityTest : public CommandTest, public ::testing::WithParamInterface<Condition> {
 protected:
  // Starts each test with a saved refresh token and a cached_user row but no access token.
  // expect_local_state_kept checks both of them afterwards.
  void SetUp() override {
    CommandTest::SetUp();
    fake::User user = fake.add_user("ada@example.com", "pw", "Ada");
    refresh_token = fake.issue_refresh_token(user.id);
    save_refresh_token(cloud(), refresh_token);
    ASSERT_QV_OK(kv_set(store(), "cached_user", R"({"id":"usr_1"})"));
    switch (GetParam()) {
      case Condition::down:
        fake.stop();
        break;
      case Condition::slow:
        // Answers come after 70 s. The real limits are 60 s, 20 s and 10 s; the same code runs
        // with shorter ones here.
        cloud().timeouts = {std::chrono::milliseconds(800), std::chrono::milliseconds(800),
                            std::chrono::milliseconds(800)};
        for (auto& route : kRoutes)
          fake.script(route[0], route[1], Script::slow(std::chrono::seconds(70)));
        break;
      case Condition::resetting:
        for (auto& route : kRoutes) fake.script(route[0], route[1], Script::reset());
        break;
      case Condition::garbage:
        for (auto& route : kRoutes) {
          // A 200 answer whose body is not JSON, labelled text/html.
          fake.script(route[0], route[1], Script::reply(200, "<h1>\x01\xFF garbage", "text/html"));
        }
        break;
    }
  }
  void expect_local_state_kept() {
    EXPECT_EQ(load_refresh_token(cloud()), refresh_token);
    EXPECT_EQ(kv_get(store(), "cached_user"), R"({"id":"usr_1"})");
  }
  std::string refresh_token;
};

TEST_P(ReliabilityTest, CloudApi) {
  // A held access token lets the request go out without a refresh exchange first.
  set_access_token(cloud(), "at_held");
  auto answer = commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr);
  ASSERT_QV_OK(answer);
  // Garbage keeps the service's status 200 but replaces the data with BAD_RESPONSE. Every other
  // condition becomes status 0.
  if (GetParam() == Condition::garbage) {
    EXPECT_EQ(
        *answer,
        R"({"status":200,"data":{"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}}})");
  } else {
    EXPECT_EQ(*answer, kNetworkError);
  }
  expect_local_state_kept();
}

TEST_P(ReliabilityTest, SignIn) {
  // Both sign-in paths are run in one test; a failed sign-in must not touch the saved token or the
  // row.
  for (bool registering : {false, true}) {
    auto answer = registering ? commands::auth_register(app, "Ada", "ada@example.com", "pw")
                              : commands::auth_login(app, "ada@example.com", "pw");
    ASSERT_QV_OK(answer);
    if (GetParam() == Condition::garbage) {
      EXPECT_EQ(
          *answer,
          R"({"status":502,"data":{"error":{"code":"SERVER_ERROR","message":"No session in response"}}})");
    } else {
      EXPECT_EQ(*answer, kNetworkError);
    }
    expect_local_state_kept();
  }
}

TEST_P(ReliabilityTest, RestoreAtStart) {
  auto answer = commands::auth_restore(app);
  ASSERT_QV_OK(answer);
  // A 2xx refresh answer without an access token (the garbage service) is no answer either.
  EXPECT_EQ(*answer, R"({"status":"offline","user":{"id":"usr_1"}})");
  EXPECT_EQ(cached_account_id(cloud()), "usr_1");
  expect_local_state_kept();
}

TEST_P(ReliabilityTest, SignOutClearsEverythingLocalAnyway) {
  set_access_token(cloud(), "at_held");
  // Sign-out still clears the tokens and nulls the row, even when the notice cannot reach the
  // service.
  EXPECT_EQ(*commands::auth_logout(app), "null");
  EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
  EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  EXPECT_EQ(kv_get(store(), "cached_user"), "null");
}

TEST_P(ReliabilityTest, Stream) {
  set_access_token(cloud(), "at_held");
  auto channel = std::make_shared<RecordingChannel>();
  std::optional<CommandResult> answer;
  if (GetParam() == Condition::slow) {
    // A stream has no time limit: it waits past the request limit, for as long as the service
    // keeps it waiting, and a service that goes away ends the wait.
    auto pending = std::async(std::launch::async, [&] {
      return run_stream("s", "/api/service-chat/docs/turn", nullptr, channel);
    });
    // After twice the request limit the stream is still waiting. Stopping the fake then ends it
    // with the network-error answer.
    EXPECT_EQ(pending.wait_for(cloud().timeouts.request * 2), std::future_status::timeout);
    fake.stop();
    answer = pending.get();
  } else {
    answer = run_stream("s", "/api/service-chat/docs/turn", nullptr, channel);
  }
  ASSERT_TRUE(answer && answer->ok());
  if (GetParam() == Condition::garbage) {
    // A 2xx stream answer is relayed as text, with the service's status and content type.
    EXPECT_EQ(**answer,
              "{\"status\":200,\"contentType\":\"text/html\",\"body\":\"<h1>\\u0001\xEF\xBF\xBD "
              "garbage\"}");
  } else {
    EXPECT_EQ(
        **answer,
        R"({"status":0,"contentType":"application/json","body":"{\"error\":{\"code\":\"NETWORK_ERROR\",\"message\":\"NETWORK_ERROR\"}}"})");
  }
  // No condition delivers any event to the channel; the outcome is carried only in the answer.
  EXPECT_TRUE(channel->events().empty());
  expect_local_state_kept();
}

INSTANTIATE_TEST_SUITE_P(Service, ReliabilityTest,
                         ::testing::Values(Condition::down, Condition::slow, Condition::resetting,
                                           Condition::garbage),
                         [](const auto& info) {
                           // These names label each instantiation in the test output.
                           switch (info.param) {
                             case Condition::down:
                               return "Down";
                             case Condition::slow:
                               return "Slow";
                             case Condition::resetting:
                               return "Resetting";
                             case Condition::garbage:
                               return "Garbage";
                           }
                           return "Unknown";
                         });

}  // namespace
}  // namespace qv
