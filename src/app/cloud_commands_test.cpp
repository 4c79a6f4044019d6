/*
 * Runs the account commands against CommandTest's fake account service. It covers sign-in and
 * register bodies, refused and session-less sign-in answers, the user kept from the "me" request,
 * sign-out with a service that answers or hangs, a refresh overtaken by a sign-out, the restore
 * decision table and the proxied request command. Each test calls commands:: with the fixture's
 * AppState and checks the answer text and the local state: the refresh token, the access token,
 * the in-memory user and the store's cached_user row. Several tests loop over cases, so each
 * iteration first clears the fake's scripts, and some iterations also reset requests or local
 * state.
 */
#include "app/cloud_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/commands_testing.h"
#include "cloud/account.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CommandTest;

class AccountTest : public CommandTest {
 protected:
  // Text that is not JSON parses to null, so later field checks fail and the test does not stop
  // here.
  Json answer_of(const CommandResult& result) {
    EXPECT_QV_OK(result);
    return parse_json(*result).value_or(nullptr);
  }
  // Gives "none" when no user is held in memory and the user's JSON otherwise, so a held null user
  // ("null") and no user ("none") can be told apart.
  std::string user_text() {
    auto user = get_cached_user(cloud());
    return user ? dump_json(*user) : "none";
  }
};

// The email arrives wrapped in spaces, tabs and line breaks and must be trimmed. The password " pw
// " keeps its spaces, because that is the account's real password.
TEST_F(AccountTest, LoginTrimsTheEmailOnlyAndRemembersTheUser) {
  fake::User user = fake.add_user("ada@example.com", " pw ", "Ada");
  Json answer = answer_of(commands::auth_login(app, " \n\tada@example.com\xC2\xA0\r\n", " pw "));
  EXPECT_EQ(answer["status"], 200);
  EXPECT_EQ(dump_json(answer["data"]),
            R"({"user":{"email":"ada@example.com","id":")" + user.id + R"(","name":"Ada"}})");

  auto sent = fake.requests_to("POST", "/auth/login");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"email":"ada@example.com","password":" pw "})");
  // The sign-in request itself carries no bearer token.
  EXPECT_EQ(sent[0].header("authorization"), "");
  EXPECT_TRUE(load_refresh_token(cloud()).has_value());
  EXPECT_TRUE(fake.refresh_token_valid(*load_refresh_token(cloud())));
  EXPECT_EQ(cached_account_id(cloud()), user.id);
  // The stored row holds exactly the user object that the answer carried.
  EXPECT_EQ(kv_get(store(), "cached_user"), dump_json(answer["data"]["user"]));
  // "me" went out with the new access token.
  auto me = fake.requests_to("GET", "/api/docs-hub/me");
  ASSERT_EQ(me.size(), 1u);
  EXPECT_EQ(me[0].header("authorization"), "Bearer " + *current_access_token(cloud()));
}

// A 401 is passed to the page as the service sent it. No refresh exchange is tried and no token or
// user is stored.
TEST_F(AccountTest, RefusedSignInComesBackUnchangedAndStoresNothing) {
  fake.add_user("ada@example.com", "pw", "Ada");
  Json answer = answer_of(commands::auth_login(app, "ada@example.com", "wrong"));
  EXPECT_EQ(
      dump_json(answer),
      R"({"data":{"error":{"code":"INVALID_CREDENTIALS","message":"Wrong email or password"}},"status":401})");
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 0u);
  EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
  EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  EXPECT_EQ(kv_get(store(), "cached_user"), std::nullopt);
}

// The three 200 answers lack a usable session: one has no access token, one has a non-string
// access token and one has a body that is not JSON. Each becomes 502 SERVER_ERROR. A reset
// connection becomes status 0 NETWORK_ERROR instead.
TEST_F(AccountTest, SignInAnswersWithoutASession) {
  struct Case {
    Script answer;
    const char* expected;
  };
  const Case cases[] = {
      {Script::reply(200, R"({"refreshToken":"rt_x","user":{"id":"u"}})"),
       R"({"status":502,"data":{"error":{"code":"SERVER_ERROR","message":"No session in response"}}})"},
      {Script::reply(200, R"({"accessToken":12,"refreshToken":"rt_x"})"),
       R"({"status":502,"data":{"error":{"code":"SERVER_ERROR","message":"No session in response"}}})"},
      {Script::reply(200, "<html>"),
       R"({"status":502,"data":{"error":{"code":"SERVER_ERROR","message":"No session in response"}}})"},
      {Script::reset(),
       R"({"status":0,"data":{"error":{"code":"NETWORK_ERROR","message":"Network error"}}})"},
  };
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.script("POST", "/auth/login", c.answer);
    // The whole text is compared, so the key order of the answer (status before data) is checked
    // too.
    EXPECT_EQ(*commands::auth_login(app, "a@b.c", "pw"), c.expected);
    EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
    EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  }
}

// The service answers 201 to a register, and it counts as success. A second register with the same
// email gets the service's 409 EMAIL_TAKEN back unchanged.
TEST_F(AccountTest, RegisterCreatesTheAccountAndAnyTwoHundredCounts) {
  Json answer = answer_of(commands::auth_register(app, "  Ada L. ", " ada@example.com ", "pw"));
  EXPECT_EQ(answer["status"], 200);  // the service answered 201; the answer is fetch_me's
  EXPECT_EQ(answer["data"]["user"]["name"], "Ada L.");
  auto sent = fake.requests_to("POST", "/auth/register");
  ASSERT_EQ(sent.size(), 1u);
  // Both name and email are trimmed, while the inner space of "Ada L." stays.
  EXPECT_EQ(sent[0].body, R"({"email":"ada@example.com","name":"Ada L.","password":"pw"})");
  EXPECT_TRUE(cached_account_id(cloud()).has_value());

  Json again = answer_of(commands::auth_register(app, "Eve", "ada@example.com", "x"));
  EXPECT_EQ(again["status"], 409);
  EXPECT_EQ(again["data"]["error"]["code"], "EMAIL_TAKEN");
}

// In every case the answer keeps status 200 and carries only a user key. If the answer has extra
// keys, they are dropped. A missing user gives user null in the answer but holds nothing in
// memory. An explicit null is held as null. A body that is not an object is treated like a missing
// user.
TEST_F(AccountTest, FetchMeKeepsOnlyTheUser) {
  signed_in_user();
  struct Case {
    Script me;
    const char* answer;
    const char* in_memory;
  };
  const Case cases[] = {
      {Script::reply(200, R"({"user":{"id":"u1"},"extra":1})"), R"({"user":{"id":"u1"}})",
       R"({"id":"u1"})"},
      {Script::reply(200, R"({"other":1})"), R"({"user":null})", "none"},
      {Script::reply(200, R"({"user":null})"), R"({"user":null})", "null"},
      {Script::reply(200, R"([1])"), R"({"user":null})", "none"},
  };
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.script("GET", "/api/docs-hub/me", c.me);
    ApiResponse answer = fetch_me(cloud());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(dump_json(answer.data), c.answer);
    EXPECT_EQ(user_text(), c.in_memory);
  }
  // Any other answer leaves the in-memory user alone.
  set_cached_user(cloud(), Json{{"id", "kept"}});
  fake.clear_scripts();
  fake.script("GET", "/api/docs-hub/me", Script::reply(500, "{}"));
  EXPECT_EQ(fetch_me(cloud()).status, 500);
  EXPECT_EQ(user_text(), R"({"id":"kept"})");
}

// A sign-in whose "me" request fails or gets an error must undo the new session. The cached_user
// row is seeded each time to show that it is left alone.
TEST_F(AccountTest, SignInWhoseMeRequestFailsLeavesNoSessionBehind) {
  fake.add_user("ada@example.com", "pw", "Ada");
  const std::pair<const char*, Script> failures[] = {
      {"no answer", Script::reset()},
      {"server error", Script::reply(500, R"({"error":{"code":"BOOM"}})")}};
  for (const auto& [name, me] : failures) {
    fake.clear_scripts();
    ASSERT_QV_OK(kv_set(store(), "cached_user", R"({"id":"earlier"})"));
    fake.script("GET", "/api/docs-hub/me", me);
    Json answer = answer_of(commands::auth_login(app, "ada@example.com", "pw"));
    EXPECT_NE(answer["status"], 200) << name;
    // The page reports the sign-in as failed: the next start must not sign in silently.
    EXPECT_FALSE(load_refresh_token(cloud()).has_value()) << name;
    EXPECT_FALSE(current_access_token(cloud()).has_value()) << name;
    EXPECT_FALSE(get_cached_user(cloud()).has_value()) << name;
    EXPECT_EQ(kv_get(store(), "cached_user"), R"({"id":"earlier"})") << name;
    // The restore finds no refresh token, so the next start does not sign the user in again.
    EXPECT_EQ(answer_of(commands::auth_restore(app))["status"], "anonymous") << name;
  }
}

// Each case runs twice: once with a service that answers, and once with a service that hangs 30 s
// while the logout limit is lowered to 3 s.
TEST_F(AccountTest, LogoutClearsEverythingLocalWhateverTheServiceDoes) {
  for (bool service_hangs : {false, true}) {
    fake.clear_scripts();
    fake.clear_requests();
    fake::User user = signed_in_user();
    const std::string refresh = *load_refresh_token(cloud());
    set_access_token(cloud(), fake.issue_access_token(user.id));
    set_cached_user(cloud(), Json{{"id", user.id}});
    ASSERT_QV_OK(kv_set(store(), "cached_user", R"({"id":"u"})"));
    if (service_hangs) {
      cloud().timeouts.logout = std::chrono::seconds(3);  // 10 s in the program
      fake.script("POST", "/auth/logout", Script::slow(std::chrono::seconds(30)));
    }

    // The logout runs on another thread, so that local state can be checked while the notice is
    // still pending.
    auto logout = std::async(std::launch::async, [&] { return commands::auth_logout(app); });
    if (service_hangs) {
      // While the notice is still on its way, the session has already ended on this machine.
      ASSERT_TRUE(testing::poll_until([&] { return fake.count("POST", "/auth/logout") == 1; }));
      EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
      EXPECT_EQ(current_access_token(cloud()), std::nullopt);
      EXPECT_EQ(get_cached_user(cloud()), std::nullopt);
      // Sign-out writes the text null into the cached_user row and does not delete the row.
      EXPECT_EQ(kv_get(store(), "cached_user"), "null");
    }
    EXPECT_EQ(*logout.get(), "null");

    auto sent = fake.requests_to("POST", "/auth/logout");
    ASSERT_EQ(sent.size(), 1u);
    // The notice carries the refresh token held before sign-out, in the body and with no
    // authorization header.
    EXPECT_EQ(sent[0].body, R"({"refreshToken":")" + refresh + R"("})");
    EXPECT_EQ(sent[0].header("authorization"), "");
    EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
    EXPECT_EQ(current_access_token(cloud()), std::nullopt);
    EXPECT_EQ(get_cached_user(cloud()), std::nullopt);
    EXPECT_EQ(kv_get(store(), "cached_user"), "null");
  }
  // Signed out already: nothing is sent, and the restore finds nobody.
  fake.clear_requests();
  EXPECT_EQ(*commands::auth_logout(app), "null");
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(*commands::auth_restore(app), R"({"status":"anonymous","user":null})");
}

TEST_F(AccountTest, SignOutWinsOverARefreshAlreadyUnderWay) {
  // A restore's refresh is held open at the service while the user signs out (and, in the
  // second case, signs in again); then its answer arrives.
  struct Case {
    const char* name;
    bool refused;         // the held answer is 401 instead of new tokens
    bool signs_in_again;  // after the sign-out, before the answer
  };
  const fake::User user = fake.add_user("ada@example.com", "pw", "Ada");
  for (const Case c :
       {Case{"new tokens", false, false}, Case{"401, then a new sign-in", true, true}}) {
    fake.clear_scripts();
    fake.clear_requests();
    save_refresh_token(cloud(), fake.issue_refresh_token(user.id));
    set_cached_user(cloud(), Json{{"id", user.id}});
    const std::string answer =
        c.refused ? R"({"error":{"code":"UNAUTHORIZED"}})"
                  : dump_json(Json{{"accessToken", fake.issue_access_token(user.id)},
                                   {"refreshToken", fake.issue_refresh_token(user.id)}});
    // The refresh answer is sent as one immediate piece, but the connection stays open until
    // release_streams. This keeps the restore's refresh in flight while the sign-out happens.
    Script held = Script::reply(c.refused ? 401 : 200);
    held.pieces = {{answer, std::chrono::milliseconds(0)}};
    held.stay_open = true;
    fake.script("POST", "/auth/refresh", held);

    std::optional<CommandResult> restored;
    std::thread restore([&] { restored = commands::auth_restore(app); });
    testing::poll_until([&] { return fake.count("POST", "/auth/refresh") > 0; });
    // Exactly one refresh must be in flight before the sign-out starts, or the race would not be
    // set up.
    ASSERT_EQ(fake.count("POST", "/auth/refresh"), 1u) << c.name;

    EXPECT_EQ(*commands::auth_logout(app), "null");
    std::optional<std::string> new_refresh;
    std::optional<std::string> new_access;
    if (c.signs_in_again) {
      ASSERT_EQ(answer_of(commands::auth_login(app, "ada@example.com", "pw"))["status"], 200);
      new_refresh = load_refresh_token(cloud());
      new_access = current_access_token(cloud());
      ASSERT_TRUE(new_refresh && new_access) << c.name;
    }
    fake.release_streams();
    restore.join();

    // The restore answers anonymous. The tokens are either none or exactly those of the new
    // sign-in, so the late refresh answer wrote nothing.
    ASSERT_TRUE(restored && restored->ok()) << c.name;
    EXPECT_EQ(**restored, R"({"status":"anonymous","user":null})") << c.name;
    // What the refresh would have written or removed belongs to the session that ended.
    EXPECT_EQ(load_refresh_token(cloud()), new_refresh) << c.name;
    EXPECT_EQ(current_access_token(cloud()), new_access) << c.name;
    if (!c.signs_in_again) {
      EXPECT_EQ(get_cached_user(cloud()), std::nullopt) << c.name;
      EXPECT_EQ(kv_get(store(), "cached_user"), "null") << c.name;
    }
    // Any "me" request comes only from the new sign-in: the overtaken restore never asks for the
    // user.
    EXPECT_EQ(fake.count("GET", "/api/docs-hub/me"), c.signs_in_again ? 1u : 0u) << c.name;
    (void)commands::auth_logout(app);
  }
}

// Each row gives the starting state (is a refresh token saved, the cached_user row), the scripted
// refresh and "me" answers, and the expected answer, in-memory user and row afterwards. A failed
// refresh gives offline with the cached user when the row parses (even as null) and anonymous when
// the row is missing or unreadable. A "me" that cannot be reached also gives offline. An error
// from "me" gives anonymous and leaves the row.
TEST_F(AccountTest, RestoreDecisions) {
  struct Case {
    const char* name;
    bool refresh_token;
    std::optional<std::string> cached_row;
    std::optional<Script> refresh;  // none: the fake answers normally
    std::optional<Script> me;
    std::string answer;
    std::string in_memory_after;
    std::optional<std::string> row_after;
  };
  const std::string ada = R"({"email":"ada@example.com","id":"usr_1","name":"Ada"})";
  const Case cases[] = {
      {"refresh error, no cached user",
       true,
       std::nullopt,
       Script::reply(503, "{}"),
       {},
       R"({"status":"anonymous","user":null})",
       "none",
       std::nullopt},
      {"refresh error, unreadable cached row",
       true,
       "not json",
       Script::reset(),
       {},
       R"({"status":"anonymous","user":null})",
       "none",
       "not json"},
      {"refresh error, cached user",
       true,
       R"({"id":"usr_9","b":1,"a":2})",
       Script::reset(),
       {},
       R"({"status":"offline","user":{"a":2,"b":1,"id":"usr_9"}})",
       R"({"a":2,"b":1,"id":"usr_9"})",
       R"({"id":"usr_9","b":1,"a":2})"},
      {"refresh error, cached null after sign-out",
       true,
       "null",
       Script::reply(500, ""),
       {},
       R"({"status":"offline","user":null})",
       "null",
       "null"},
      {"signed out",
       false,
       R"({"id":"usr_9"})",
       {},
       {},
       R"({"status":"anonymous","user":null})",
       "none",
       R"({"id":"usr_9"})"},
      {"me unreachable, cached user",
       true,
       R"({"id":"usr_9"})",
       {},
       Script::reset(),
       R"({"status":"offline","user":{"id":"usr_9"}})",
       R"({"id":"usr_9"})",
       R"({"id":"usr_9"})"},
      {"me unreachable, nothing cached",
       true,
       std::nullopt,
       {},
       Script::reset(),
       R"({"status":"offline","user":null})",
       "none",
       std::nullopt},
      {"me confirms",
       true,
       R"({"id":"old"})",
       {},
       {},
       R"({"status":"authenticated","user":)" + ada + "}",
       ada,
       ada},
      {"me sends user null",
       true,
       R"({"id":"old"})",
       {},
       Script::reply(200, R"({"user":null})"),
       R"({"status":"authenticated","user":null})",
       "null",
       "null"},
      {"me sends no user",
       true,
       R"({"id":"old"})",
       {},
       Script::reply(200, R"({})"),
       R"({"status":"authenticated","user":null})",
       "none",
       R"({"id":"old"})"},
      {"me fails otherwise",
       true,
       R"({"id":"old"})",
       {},
       Script::reply(500, "{}"),
       R"({"status":"anonymous","user":null})",
       "none",
       R"({"id":"old"})"},
  };
  fake::User user = fake.add_user("ada@example.com", "pw", "Ada");
  // This pins the id, so that the `ada` text in the table matches the user that "me" returns.
  ASSERT_EQ(user.id, "usr_1");
  for (const auto& c : cases) {
    fake.clear_scripts();
    set_access_token(cloud(), std::nullopt);
    set_cached_user(cloud(), std::nullopt);
    delete_refresh_token(cloud());
    if (c.refresh_token) {
      save_refresh_token(cloud(), fake.issue_refresh_token(user.id));
    }
    {
      // Clears every kv row straight through the store's lock, so a case starts with no
      // cached_user row.
      auto locked = store().lock();
      ASSERT_QV_OK(locked->exec("DELETE FROM kv"));
    }
    if (c.cached_row) {
      ASSERT_QV_OK(kv_set(store(), "cached_user", *c.cached_row));
    }
    if (c.refresh) fake.script("POST", "/auth/refresh", *c.refresh);
    if (c.me) fake.script("GET", "/api/docs-hub/me", *c.me);

    EXPECT_EQ(*commands::auth_restore(app), c.answer) << c.name;
    EXPECT_EQ(user_text(), c.in_memory_after) << c.name;
    EXPECT_EQ(kv_get(store(), "cached_user"), c.row_after) << c.name;
  }
}

// A held access token is trusted for restore, so no refresh exchange happens and "me" alone
// confirms the user.
TEST_F(AccountTest, RestoreWithAHeldTokenMakesNoExchange) {
  fake::User user = signed_in_user();
  set_access_token(cloud(), fake.issue_access_token(user.id));
  Json answer = answer_of(commands::auth_restore(app));
  EXPECT_EQ(answer["status"], "authenticated");
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 0u);
}

// The proxied request command over the account client's requests.
class CloudApiTest : public CommandTest {};

TEST_F(CloudApiTest, CommandWritesTheAnswerWithStatusFirst) {
  hold_access_token();
  auto result = commands::cloud_api(app, "GET", "/api/docs-hub/me/limits", nullptr);
  ASSERT_QV_OK(result);
  // The answer text puts status first, before data.
  EXPECT_TRUE(result->starts_with(R"({"status":200,"data":{"customSlug":true,)")) << *result;
  // A null body means no body.
  (void)commands::cloud_api(app, "POST", "/api/docs-hub/documents", nullptr);
  auto created = fake.requests_to("POST", "/api/docs-hub/documents");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].body, "");
  EXPECT_EQ(created[0].header("content-length"), "0");
  EXPECT_EQ(created[0].header("content-type"), "");
  // A request to /auth/refresh through the proxy is answered 400 VALIDATION_ERROR "Invalid path".
  EXPECT_EQ(
      *commands::cloud_api(app, "GET", "/auth/refresh", nullptr),
      R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"Invalid path"}}})");
}

}  // namespace
}  // namespace qv
