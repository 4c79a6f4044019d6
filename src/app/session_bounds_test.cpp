// The account session's bounds on a network that lies: a call never goes out with a token of a
// session other than its own; a refresh answered 2xx without a token is offline, and whatever a
// refresh ends in, the page's answer and the key store agree; the calls waiting for a refresh
// share its outcome; and signing out never waits for a task slot.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/cloud_commands.h"
#include "app/commands_testing.h"
#include "app/host_testing.h"
#include "cloud/account.h"
#include "fake_state.h"
#include "runtime/runtime.h"

namespace qv {
namespace {

using fake::Script;
using std::chrono::milliseconds;
using testing::CommandTest;

Json parsed(const CommandResult& result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  return result.ok() ? parse_json(*result).value_or(nullptr) : Json(nullptr);
}

std::string code_of(const Json& answer) {
  const Json& data = answer["data"];
  if (!data.is_object() || !data.contains("error")) return "";
  return data["error"].value("code", "");
}

// A refresh exchange held open at the service (its answer's body never ends) until
// release_streams(): "a refresh that hangs", for as long as a test needs.
Script held_refresh(int status, const std::string& body) {
  Script held = Script::reply(status);
  held.pieces = {{body, milliseconds(0)}};
  held.stay_open = true;
  return held;
}

class SessionBoundsTest : public CommandTest {
 protected:
  // A user of the fake signed in as after a restore: the refresh token stored, the user cached
  // (in memory and in the "cached_user" row), and an access token the service no longer takes.
  fake::User restored_user(const std::string& email) {
    fake::User user = fake.add_user(email, "pw", email.substr(0, email.find('@')));
    refresh_token = fake.issue_refresh_token(user.id);
    save_refresh_token(cloud(), refresh_token);
    const Json cached = {{"email", user.email}, {"id", user.id}, {"name", user.name}};
    set_cached_user(cloud(), cached);
    EXPECT_TRUE(kv_set(store(), "cached_user", dump_json(cached)).ok());
    set_access_token(cloud(), fake.issue_access_token(user.id));
    fake.revoke_access_tokens();
    return user;
  }

  // The account documents of `user`.
  std::vector<std::string> titles_of(const fake::User& user) {
    std::vector<std::string> titles;
    fake.with_state([&](fake::FakeService::State& state) {
      for (const auto& [id, doc] : state.documents) {
        if (doc.owner == user.id) titles.push_back(doc.title);
      }
    });
    return titles;
  }

  std::string refresh_token;
};

TEST_F(SessionBoundsTest, ACallWaitingForAHangingRefreshNeverGoesOutInTheNextAccount) {
  const fake::User first = restored_user("ada@example.com");
  const fake::User second = fake.add_user("bea@example.com", "pw", "Bea");
  // The refresh of the first account hangs; when it ends, it would have given new tokens.
  fake.script("POST", "/auth/refresh",
              held_refresh(200, dump_json(Json{{"accessToken", fake.issue_access_token(first.id)},
                                               {"refreshToken", refresh_token}}))
                  .repeat(1));

  // Calls of the first account: each meets 401 with the expired token and waits for the refresh.
  constexpr int kCalls = 4;
  std::vector<std::future<CommandResult>> waiting;
  for (int i = 0; i < kCalls; ++i) {
    waiting.push_back(std::async(std::launch::async, [&, i] {
      return commands::cloud_api(app, "POST", "/api/docs-hub/documents",
                                 Json{{"title", "Ada's private " + std::to_string(i)}});
    }));
  }
  ASSERT_TRUE(testing::poll_until([&] {
    return fake.count("POST", "/api/docs-hub/documents") == std::size_t{kCalls} &&
           fake.count("POST", "/auth/refresh") == 1;
  }));

  // The first account signs out and the second signs in, all while the refresh hangs.
  ASSERT_EQ(*commands::auth_logout(app), "null");
  ASSERT_EQ(parsed(commands::auth_login(app, "bea@example.com", "pw"))["status"], 200);
  const std::string second_token = *current_access_token(cloud());
  fake.release_streams();

  for (auto& call : waiting) {
    const Json answer = parsed(call.get());
    EXPECT_EQ(answer["status"], 401) << answer;
    EXPECT_EQ(code_of(answer), "UNAUTHORIZED") << answer;
  }
  // Nothing of the first account's went out with the second's token.
  for (const fake::RecordedRequest& r : fake.requests_to("POST", "/api/docs-hub/documents")) {
    EXPECT_NE(r.header("authorization"), "Bearer " + second_token) << r.body;
  }
  EXPECT_TRUE(titles_of(second).empty());
  EXPECT_TRUE(titles_of(first).empty());
  EXPECT_EQ(fake.count("POST", "/api/docs-hub/documents"), std::size_t{kCalls});
  // The second account's session is whole.
  EXPECT_EQ(current_access_token(cloud()), second_token);
  EXPECT_EQ(cached_account_id(cloud()), second.id);
}

TEST_F(SessionBoundsTest, RefreshAnswersLeaveThePageAndTheKeyStoreAgreeing) {
  cloud().timeouts.refresh = milliseconds(2000);
  struct Row {
    const char* name;
    Script refresh;             // the answer to "/auth/refresh"
    bool documents_refuse_all;  // "/api/docs-hub/documents" answers 401 whatever the token
    int page_status;            // what the page's call answers
    const char* page_code;
    bool token_kept;         // the key store still holds the refresh token
    const char* next_start;  // what auth_restore answers afterwards, on the same network
  };
  const Row rows[] = {
      {"200 with a sign-in page",
       Script::reply(200, "<html>Sign in to the Wi-Fi</html>", "text/html"), false, 0,
       "NETWORK_ERROR", true, "offline"},
      {"200 {}", Script::reply(200, "{}"), false, 0, "NETWORK_ERROR", true, "offline"},
      {"204", Script::reply(204), false, 0, "NETWORK_ERROR", true, "offline"},
      {"200 with a non-text token", Script::reply(200, R"({"accessToken":7})"), false, 0,
       "NETWORK_ERROR", true, "offline"},
      {"503", Script::reply(503, "{}"), false, 0, "NETWORK_ERROR", true, "offline"},
      {"no answer", Script::reset(), false, 0, "NETWORK_ERROR", true, "offline"},
      {"401: refused", Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})"), false, 401,
       "UNAUTHORIZED", false, "anonymous"},
      {"good, then 401 again with the new token", Script::slow(milliseconds(0)), true, 401,
       "UNAUTHORIZED", false, "anonymous"},
      {"good", Script::slow(milliseconds(0)), false, 200, "", true, "authenticated"},
  };
  std::printf("%-42s | %-24s | %-10s | %s\n", "refresh answer", "page's answer", "key store",
              "next start");
  for (const Row& row : rows) {
    fake.clear_scripts();
    restored_user(std::string("u") + std::to_string(&row - rows) + "@example.com");
    fake.script("POST", "/auth/refresh", row.refresh);
    if (row.documents_refuse_all) {
      fake.script("GET", "/api/docs-hub/documents",
                  Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})"));
    }

    const Json answer = parsed(commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr));
    const bool kept = load_refresh_token(cloud()).has_value();
    // The next start: nothing in memory, the same network.
    set_access_token(cloud(), std::nullopt);
    const Json restored = parsed(commands::auth_restore(app));
    std::printf("%-42s | %3d %-20s | %-10s | %s\n", row.name, answer["status"].get<int>(),
                code_of(answer).c_str(), kept ? "kept" : "removed",
                restored["status"].get<std::string>().c_str());

    EXPECT_EQ(answer["status"], row.page_status) << row.name;
    EXPECT_EQ(code_of(answer), row.page_code) << row.name;
    EXPECT_EQ(kept, row.token_kept) << row.name;
    EXPECT_EQ(restored["status"], row.next_start) << row.name;
    // The page takes 401 as signed out and 0 as offline: the key store says the same.
    EXPECT_EQ(answer["status"] == 401, !kept) << row.name;
    EXPECT_EQ(fake.count("POST", "/auth/logout"), 0u) << row.name;
  }
}

TEST_F(SessionBoundsTest, CallsWaitingForARefreshShareItsOutcomeAFailureIncluded) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int answer;  // what every call answers
  };
  const Case cases[] = {
      {"a failure", 503, R"({"error":{"code":"UNAVAILABLE"}})", 0},
      {"no token in a 200", 200, "<html></html>", 0},
      {"new tokens", 200, "", 200},
  };
  for (const Case& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    const fake::User user = restored_user("w" + std::to_string(&c - cases) + "@example.com");
    const std::string body =
        c.body.empty() ? dump_json(Json{{"accessToken", fake.issue_access_token(user.id)}})
                       : c.body;
    fake.script("POST", "/auth/refresh", held_refresh(c.status, body).repeat(1));

    constexpr int kCalls = 24;
    std::vector<std::future<CommandResult>> calls;
    for (int i = 0; i < kCalls; ++i) {
      calls.push_back(std::async(std::launch::async, [&] {
        return commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr);
      }));
    }
    // Every call has met 401 and waits for the one refresh under way: one leads it, the others
    // wait in the gate (a call the service has answered may not have reached the gate yet).
    ASSERT_TRUE(testing::poll_until([&] {
      return fake.count("GET", "/api/docs-hub/documents") == std::size_t{kCalls} &&
             cloud().refresh_gate.waiting() == std::size_t{kCalls - 1};
    })) << c.name;
    fake.release_streams();
    for (auto& call : calls) EXPECT_EQ(parsed(call.get())["status"], c.answer) << c.name;
    EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u) << c.name;
    EXPECT_EQ(load_refresh_token(cloud()), refresh_token) << c.name;
  }
}

TEST_F(SessionBoundsTest, AWaitForARefreshThatNeverEndsIsBounded) {
  // The refresh time limit is the bound: a refresh that keeps its answer open past it answers
  // every call that waits for it as offline, and none of them tries again on its own.
  cloud().timeouts.refresh = milliseconds(3000);
  restored_user("ada@example.com");
  fake.script("POST", "/auth/refresh", held_refresh(200, R"({"accessToken":"never"})"));
  constexpr int kCalls = 12;
  std::vector<std::future<CommandResult>> calls;
  for (int i = 0; i < kCalls; ++i) {
    calls.push_back(std::async(std::launch::async, [&] {
      return commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr);
    }));
  }
  ASSERT_TRUE(testing::poll_until(
      [&] { return fake.count("GET", "/api/docs-hub/documents") == std::size_t{kCalls}; }));
  for (auto& call : calls) EXPECT_EQ(parsed(call.get())["status"], 0);
  // A call that met its 401 just as the first refresh ended may lead one more; never one each.
  EXPECT_LT(fake.count("POST", "/auth/refresh"), std::size_t{kCalls});
  EXPECT_EQ(load_refresh_token(cloud()), refresh_token);
  fake.release_streams();
}

TEST_F(SessionBoundsTest, SignOutWithMoreCallsWaitingThanEverBeforeNeedsNoTaskSlot) {
  restored_user("ada@example.com");
  fake.script("POST", "/auth/refresh", held_refresh(503, "{}").repeat(1));
  testing::TestHost host(std::make_shared<AppState>(app));

  // 130 proxied calls through the dispatcher, each with a task of its own, all waiting for the
  // refresh that hangs.
  constexpr int kCalls = 130;
  std::vector<std::future<testing::Answer>> calls;
  for (int i = 0; i < kCalls; ++i) {
    calls.push_back(std::async(std::launch::async, [&] {
      return *host.call("cloud_api", Json{{"method", "GET"}, {"path", "/api/docs-hub/documents"}});
    }));
  }
  ASSERT_TRUE(testing::poll_until(
      [&] { return fake.count("GET", "/api/docs-hub/documents") == std::size_t{kCalls}; }));

  std::optional<testing::Answer> signed_out = host.call("auth_logout", Json::object());
  ASSERT_TRUE(signed_out);
  EXPECT_TRUE(signed_out->resolved) << signed_out->json;
  EXPECT_EQ(signed_out->json, "null");
  EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
  EXPECT_EQ(kv_get(store(), "cached_user"), "null");
  EXPECT_EQ(fake.count("POST", "/auth/logout"), 1u);

  fake.release_streams();
  for (auto& call : calls) {
    const testing::Answer answer = call.get();
    ASSERT_TRUE(answer.resolved) << answer.json;
    const Json parsed_answer = parse_json(answer.json).value();
    // The calls were the ended session's: signed out, whatever the refresh said.
    EXPECT_EQ(parsed_answer["status"], 401) << answer.json;
  }
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);
}

}  // namespace
}  // namespace qv
