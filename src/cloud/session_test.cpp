/*
 * Tests refresh_session, the single retry that shares it, and the cached account id through the
 * fake service. Most cases store a refresh token, hold a stale access token and script the answer
 * to POST /auth/refresh, then check the outcome. They also check what is left stored, held and
 * cached afterwards. Expected rules: an error changes nothing but a rotated refresh token, a
 * refused refresh signs out, a held token unlike the stale one is returned without an exchange,
 * and concurrent callers share one exchange.
 */
#include "cloud/session.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "cloud/cloud_testing.h"
#include "cloud/requests.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CloudTest;

class SessionTest : public CloudTest {};

// Both "rotated" and "kept" are false only where neither stored value is checked. Where both are
// true, the table would contradict itself.
TEST_F(SessionTest, RefreshOutcomes) {
  struct Case {
    const char* name;
    Script refresh;
    RefreshOutcome::Kind kind;
    const char* error_text;      // for errors
    bool refresh_token_rotated;  // the stored token is the one the answer carried
    bool refresh_token_kept;     // the stored token is still the one before the call
  };
  // A success without an access token is still an error, yet a refresh token it carries is saved,
  // because the rotation is written before the access token is checked. A 201 counts as success,
  // and the unregistered 599 is reported without a reason phrase.
  const Case cases[] = {
      {"200 with a new refresh token",
       Script::reply(200, R"({"accessToken":"at_new","refreshToken":"rt_new"})"),
       RefreshOutcome::Kind::token, "", true, false},
      {"200 without a refresh token", Script::reply(200, R"({"accessToken":"at_new"})"),
       RefreshOutcome::Kind::token, "", false, true},
      // A success without a token says nothing about the session: offline, the token kept (or
      // replaced by the one the answer carried).
      {"200 without an access token", Script::reply(200, R"({"refreshToken":"rt_new"})"),
       RefreshOutcome::Kind::error, "refresh answer without an access token", true, false},
      {"200 with a non-string access token", Script::reply(201, R"({"accessToken":7})"),
       RefreshOutcome::Kind::error, "refresh answer without an access token", false, true},
      {"200 with a web page", Script::reply(200, "<html>Sign in</html>", "text/html"),
       RefreshOutcome::Kind::error, "refresh answer without an access token", false, true},
      {"204", Script::reply(204), RefreshOutcome::Kind::error,
       "refresh answer without an access token", false, true},
      {"500", Script::reply(500, "<html>"), RefreshOutcome::Kind::error,
       "refresh failed (500 Internal Server Error)", false, true},
      {"503", Script::reply(503, "{}"), RefreshOutcome::Kind::error,
       "refresh failed (503 Service Unavailable)", false, true},
      {"an unregistered status", Script::reply(599, "{}"), RefreshOutcome::Kind::error,
       "refresh failed (599)", false, true},
  };
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    // Reset on every case, since each case's answer may have rotated or removed them.
    save_refresh_token(cloud(), "rt_old");
    set_access_token(cloud(), "at_stale");
    set_cached_user(cloud(), Json{{"id", "usr_1"}});
    fake.script("POST", "/auth/refresh", c.refresh);

    // The stale token given is the one held, so usable_token finds nothing and the exchange is
    // made.
    RefreshOutcome outcome = refresh_session(cloud(), "at_stale");
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    auto sent = fake.requests_to("POST", "/auth/refresh");
    ASSERT_EQ(sent.size(), 1u) << c.name;
    // The stored refresh token goes in the body, and the refresh carries no bearer header.
    EXPECT_EQ(sent[0].body, R"({"refreshToken":"rt_old"})");
    EXPECT_EQ(sent[0].header("authorization"), "");
    const auto stored = load_refresh_token(cloud());
    if (c.refresh_token_rotated) {
      EXPECT_EQ(stored, "rt_new") << c.name;
    }
    if (c.refresh_token_kept) {
      EXPECT_EQ(stored, "rt_old") << c.name;
    }
    switch (c.kind) {
      case RefreshOutcome::Kind::token:
        EXPECT_EQ(outcome.text, "at_new");
        EXPECT_EQ(current_access_token(cloud()), "at_new");
        break;
      case RefreshOutcome::Kind::signed_out:
        EXPECT_EQ(current_access_token(cloud()), std::nullopt) << c.name;
        break;
      case RefreshOutcome::Kind::error:
        EXPECT_EQ(outcome.text, c.error_text);
        // An error leaves the held token and the cached user exactly as they were.
        EXPECT_EQ(current_access_token(cloud()), "at_stale") << "nothing changes: " << c.name;
        EXPECT_EQ(cached_account_id(cloud()), "usr_1");
        break;
    }
  }
}

// The fake refuses a refresh token it does not know, and that refusal signs out. set_cached_user
// touches only the in-memory user, so the "cached_user" row in the key store outlives the
// sign-out.
TEST_F(SessionTest, RefreshAnswered401SignsOutButKeepsTheCachedRow) {
  save_refresh_token(cloud(), "rt_unknown_to_the_service");
  set_access_token(cloud(), "at_stale");
  set_cached_user(cloud(), Json{{"id", "usr_1"}});
  ASSERT_QV_OK(kv_set(store(), "cached_user", R"({"id":"usr_1"})"));

  RefreshOutcome outcome = refresh_session(cloud(), "at_stale");
  EXPECT_EQ(outcome.kind, RefreshOutcome::Kind::signed_out);
  EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
  EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  EXPECT_EQ(get_cached_user(cloud()), std::nullopt);
  EXPECT_EQ(kv_get(store(), "cached_user"), R"({"id":"usr_1"})");
}

// With the fake stopped, the exchange fails to open. The result is an error with a message, and
// both tokens are kept.
TEST_F(SessionTest, TransportErrorChangesNothing) {
  save_refresh_token(cloud(), "rt_old");
  set_access_token(cloud(), "at_stale");
  fake.stop();
  RefreshOutcome outcome = refresh_session(cloud(), "at_stale");
  EXPECT_EQ(outcome.kind, RefreshOutcome::Kind::error);
  EXPECT_FALSE(outcome.text.empty());
  EXPECT_EQ(load_refresh_token(cloud()), "rt_old");
  EXPECT_EQ(current_access_token(cloud()), "at_stale");
}

TEST_F(SessionTest, ExchangeHappensOnlyWhenNeeded) {
  // No stored refresh token: signed out, nothing sent, nothing cleared.
  set_cached_user(cloud(), Json{{"id", "usr_1"}});
  // A missing refresh token returns signed out before any change, so the cached user stays.
  EXPECT_EQ(refresh_session(cloud(), std::nullopt).kind, RefreshOutcome::Kind::signed_out);
  EXPECT_EQ(cached_account_id(cloud()), "usr_1");
  EXPECT_TRUE(fake.requests().empty());

  // An empty stored token counts as none.
  save_refresh_token(cloud(), "");
  EXPECT_EQ(refresh_session(cloud(), std::nullopt).kind, RefreshOutcome::Kind::signed_out);
  EXPECT_TRUE(fake.requests().empty());

  signed_in_user();
  set_access_token(cloud(), "at_held");
  // A held token is returned as it is when no stale token is given, or a different one.
  for (const std::optional<std::string>& stale :
       {std::optional<std::string>(), std::optional<std::string>("at_other")}) {
    // A held token that differs from the stale one, or is compared with no stale token, is
    // returned with no exchange.
    RefreshOutcome outcome = refresh_session(cloud(), stale);
    EXPECT_EQ(outcome.kind, RefreshOutcome::Kind::token);
    EXPECT_EQ(outcome.text, "at_held");
  }
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 0u);
  // The stale token itself is exchanged.
  RefreshOutcome outcome = refresh_session(cloud(), "at_held");
  EXPECT_EQ(outcome.kind, RefreshOutcome::Kind::token);
  EXPECT_NE(outcome.text, "at_held");
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);
}

// Fifty threads first send the same revoked token and meet 401. The refresh reply is held open
// until all fifty first attempts have reached the fake, so the leader's exchange is still running
// while the others come to the gate. Exactly one exchange must then serve every retry.
TEST_F(SessionTest, FiftyConcurrentRequestsMeetingOne401ShareOneRefresh) {
  fake::User user = signed_in_user();
  set_access_token(cloud(), fake.issue_access_token(user.id));
  fake.revoke_access_tokens();  // every request with the held token meets 401
  // The exchange is held until every request has met 401, so that all of them come to the gate
  // while it is held, however slowly their threads run.
  Script held = Script::reply(200);
  held.pieces = {{dump_json(Json{{"accessToken", fake.issue_access_token(user.id)},
                                 {"refreshToken", fake.issue_refresh_token(user.id)}}),
                  std::chrono::milliseconds(0)}};
  held.stay_open = true;
  fake.script("POST", "/auth/refresh", held);

  constexpr int kRequests = 50;
  std::vector<ApiResponse> answers(kRequests);
  // Releases all threads together, so their first attempts overlap.
  std::barrier start(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      answers[i] = authorized_request(cloud(), "GET", "/api/docs-hub/me", std::nullopt);
    });
  }
  // Waits until the fake has seen all fifty first attempts before the refresh reply is let
  // through.
  EXPECT_TRUE(testing::poll_until(
      [&] { return fake.count("GET", "/api/docs-hub/me") == std::size_t{kRequests}; }));
  fake.release_streams();
  for (auto& t : threads) t.join();

  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);
  // The token the single refresh left held; each retry must carry it.
  const std::string fresh = "Bearer " + *current_access_token(cloud());
  int retried = 0;
  for (const auto& r : fake.requests_to("GET", "/api/docs-hub/me")) {
    if (r.header("authorization") == fresh) ++retried;
  }
  for (const ApiResponse& answer : answers) {
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.data["user"]["id"], user.id);
  }
  // Every request went out with the stale token first, then with the one new token.
  EXPECT_EQ(retried, kRequests);
  // Fifty first attempts with the stale token plus fifty retries with the new one.
  EXPECT_EQ(fake.count("GET", "/api/docs-hub/me"), 2u * kRequests);
  std::cout << "[ refresh race ] " << kRequests << " requests met 401 with one token; "
            << fake.count("POST", "/auth/refresh") << " refresh exchange, " << retried
            << " retries with the new token\n";
}

// Only a JSON object whose "id" is a string gives an account id. Null, a numeric id, a missing id,
// an array and a bare string all give none.
TEST_F(SessionTest, AccountIdIsTheUsersStringId) {
  const std::pair<std::optional<Json>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {Json(nullptr), std::nullopt},
      {Json{{"id", "usr_7"}, {"name", "Ada"}}, "usr_7"},
      {Json{{"id", 42}}, std::nullopt},
      {Json{{"name", "Ada"}}, std::nullopt},
      {Json::array({"usr_7"}), std::nullopt},
      {Json("usr_7"), std::nullopt},
  };
  for (const auto& [user, id] : cases) {
    set_cached_user(cloud(), user);
    EXPECT_EQ(cached_account_id(cloud()), id) << (user ? user->dump() : "none");
  }
}

}  // namespace
}  // namespace qv
