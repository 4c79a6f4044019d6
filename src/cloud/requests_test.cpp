/*
 * Tests the signed-in request path and service_url against the fake service of the CloudTest
 * fixture. Each test scripts the fake's reply for a path, makes the request through the real code,
 * and checks two things: the ApiResponse that comes back and what the fake recorded as sent. The
 * tables cover how read_response turns a body into data, the answer size cap, the checks made
 * before anything is sent, the single retry after a refreshed token, and the encoding of queries.
 */
#include "cloud/requests.h"

#include <gtest/gtest.h>

#include "cloud/cloud_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CloudTest;

class RequestsTest : public CloudTest {
 protected:
  // A bodyless signed-in GET in the session current at the call, the form most cases need.
  ApiResponse get(const std::string& path) {
    return authorized_request(cloud(), "GET", path, std::nullopt);
  }
};

// Each case goes through the whole signed-in path, not read_response alone, and data is compared
// as compact JSON text. The key order case shows dump_json sorting keys at every depth:
// {"b":1,"a":{"d":2,"c":3}} comes out with a before b and c before d.
TEST_F(RequestsTest, ReadResponseTable) {
  hold_access_token();
  struct Case {
    const char* name;
    Script script;
    uint16_t status;
    const char* data;  // compact JSON
  };
  // An unreadable body keeps the response's own status, so the HTML 500 stays 500 with the
  // BAD_RESPONSE envelope. An error envelope sent by the service is passed through unchanged under
  // its 403.
  const Case cases[] = {
      {"204", Script::reply(204), 204, "null"},
      {"empty 200", Script::reply(200), 200, "null"},
      {"HTML 500", Script::reply(500, "<html><body>oops</body></html>", "text/html"), 500,
       R"({"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}})"},
      {"broken 200", Script::reply(200, "{\"a\":"), 200,
       R"({"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}})"},
      {"error body passes through",
       Script::reply(403, R"({"error":{"code":"FORBIDDEN","message":"no"}})"), 403,
       R"({"error":{"code":"FORBIDDEN","message":"no"}})"},
      {"keys come out in byte order", Script::reply(200, R"({"b":1,"a":{"d":2,"c":3}})"), 200,
       R"({"a":{"c":3,"d":2},"b":1})"},
      {"invalid UTF-8 is replaced", Script::reply(200, "\"caf\xC3\""), 200, "\"caf\xEF\xBF\xBD\""},
      {"white space only is not JSON", Script::reply(200, "  "), 200,
       R"({"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}})"},
  };
  for (const auto& c : cases) {
    Script script = c.script;
    // Limited to one use, so the next case's script for the same path answers the next request.
    script.times = 1;
    fake.script("GET", "/api/docs-hub/documents", script);
    ApiResponse answer = get("/api/docs-hub/documents");
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(dump_json(answer.data), c.data) << c.name;
  }
}

// The headers of a 200 arrive, then the body stops partway. reset_after breaks the connection, and
// stay_open leaves it open until the request limit runs out. Both must come out as 0
// NETWORK_ERROR, never as a 200 with partial or null data.
TEST_F(RequestsTest, ABodyThatFailsOrNeverEndsIsNoAnswer) {
  hold_access_token();
  // Keeps the never-ending case to about half a second of waiting.
  cloud().timeouts.request = std::chrono::milliseconds(500);
  Script broken = Script::reply(200);
  broken.pieces = {{"{\"documents\":["}};
  broken.reset_after = true;
  Script endless = Script::reply(200);
  endless.pieces = {{"{\"documents\":["}};
  endless.stay_open = true;
  const std::pair<const char*, Script> cases[] = {{"broken off", broken},
                                                  {"never ending", endless}};
  for (const auto& [name, script] : cases) {
    // These scripts carry no use limit, so each case clears the previous one first.
    fake.clear_scripts();
    fake.script("GET", "/api/docs-hub/documents", script);
    ApiResponse answer = get("/api/docs-hub/documents");
    EXPECT_EQ(answer.status, 0) << name;
    EXPECT_EQ(dump_json(answer.data),
              R"({"error":{"code":"NETWORK_ERROR","message":"Network error"}})")
        << name;
  }
}

TEST_F(RequestsTest, AnAnswerLongerThanTheCapIsRefusedWithoutReadingOn) {
  hold_access_token();
  // Two quotes around kMaxAnswerBytes - 2 letters make a body of exactly kMaxAnswerBytes bytes.
  // The case one blank longer is one byte over.
  const std::string at_cap = "\"" + std::string(kMaxAnswerBytes - 2, 'a') + "\"";
  Script endless = Script::reply(200);
  // One piece, one byte over the cap, on a connection that never closes: only a reader that stops
  // at the cap gets an answer from it.
  endless.pieces = {{std::string(kMaxAnswerBytes + 1, ' ')}};
  endless.stay_open = true;  // only a client that stops reading ends this answer
  struct Case {
    const char* name;
    Script script;
    bool refused;
  };
  const Case cases[] = {
      {"exactly the cap", Script::reply(200, at_cap), false},
      {"announced longer than the cap", Script::reply(200, at_cap + " "), true},
      {"sent longer than the cap, without end", endless, true},
  };
  for (const auto& c : cases) {
    Script script = c.script;
    script.times = 1;
    fake.script("GET", "/api/docs-hub/documents", script);
    ApiResponse answer = get("/api/docs-hub/documents");
    // A refused answer still keeps the response's status, 200 here.
    EXPECT_EQ(answer.status, 200) << c.name;
    // (never the data itself in a message: it is megabytes long)
    if (c.refused) {
      ASSERT_TRUE(answer.data.is_object()) << c.name << ": " << answer.data.type_name();
      EXPECT_EQ(dump_json(answer.data),
                R"({"error":{"code":"BAD_RESPONSE","message":"Unreadable response"}})")
          << c.name;
    } else {
      ASSERT_TRUE(answer.data.is_string()) << c.name << ": " << answer.data.type_name();
      // The decoded string has lost its two quotes, so its length is kMaxAnswerBytes - 2.
      EXPECT_EQ(answer.data.get<std::string>().size(), kMaxAnswerBytes - 2) << c.name;
    }
  }
  // Only the endless case leaves a connection open for the client to close. Seeing it closed by
  // the client within 30 seconds shows the reader dropped the stream instead of reading on.
  EXPECT_TRUE(fake.wait_closed_by_client(1, std::chrono::seconds(30)).has_value());
}

// The first case has both a bad path and a bad method, and it reports the path, which fixes the
// order of the checks. The bad paths have a ".." segment, an empty segment and no leading slash. A
// token is held, so a failure here cannot come from being signed out.
TEST_F(RequestsTest, PathIsCheckedBeforeMethodAndNothingIsSent) {
  hold_access_token();
  struct Case {
    const char* method;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"GE T", "/api/docs-hub/../auth", "Invalid path"},
      {"GET", "/api/docs-hub//documents", "Invalid path"},
      {"GET", "api/docs-hub/documents", "Invalid path"},
      {"", "/api/docs-hub/documents", "Invalid method"},
      {"GE T", "/api/docs-hub/documents", "Invalid method"},
  };
  for (const auto& c : cases) {
    ApiResponse answer = authorized_request(cloud(), c.method, c.path, std::nullopt);
    EXPECT_EQ(answer.status, 400) << c.path;
    EXPECT_EQ(answer.data["error"]["code"], "VALIDATION_ERROR");
    EXPECT_EQ(answer.data["error"]["message"], c.message) << c.method << " " << c.path;
  }
  // A rejected request reaches the service in no form.
  EXPECT_TRUE(fake.requests().empty());
}

// With neither an access token nor a stored refresh token, the answer is 401 and nothing is sent,
// not even a refresh.
TEST_F(RequestsTest, WithoutAnyTokenNothingReachesTheService) {
  ApiResponse answer = get("/api/docs-hub/documents");
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(dump_json(answer.data),
            R"({"error":{"code":"UNAUTHORIZED","message":"Not signed in"}})");
  EXPECT_TRUE(fake.requests().empty());
}

// Covers three requests: a JSON body sent with its keys sorted, a lower-case method and a query
// with a blank and "../", and a request with no body.
TEST_F(RequestsTest, SendsTokenMethodBodyAndQueryAsGiven) {
  hold_access_token();
  const std::string token = *current_access_token(cloud());
  Json body = {{"title", "Plan"}, {"a", 1}};
  ApiResponse created = authorized_request(cloud(), "POST", "/api/docs-hub/documents", body);
  // The fake creates the document and answers 201 with it.
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.data["title"], "Plan");

  (void)authorized_request(cloud(), "get", "/api/docs-hub/documents?q=a b&x=../y", std::nullopt);
  (void)get("/api/docs-hub/documents");

  auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  EXPECT_EQ(sent[0].body, R"({"a":1,"title":"Plan"})");
  EXPECT_EQ(sent[0].header("user-agent"), "QuorvaneDocsDesktop/0.1.0");
  EXPECT_EQ(sent[1].method, "get");  // an extension method, sent in its own case
  // Only the blank is percent-encoded; "../" in a query is left as it is.
  EXPECT_EQ(sent[1].target, "/api/docs-hub/documents?q=a%20b&x=../y");
  EXPECT_EQ(sent[2].header("content-type"), "");  // no body, no content type
  EXPECT_EQ(sent[2].body, "");
}

// Both the first attempt and the retry with the refreshed token meet 401. The call must refresh
// exactly once, send twice with different tokens, then end the session. Ending it clears the held
// token, the stored refresh token and the cached user, and makes no call to the logout endpoint.
TEST_F(RequestsTest, RetriesOnceWithTheRefreshedTokenAndA401AgainEndsTheSession) {
  hold_access_token();
  fake.revoke_access_tokens();  // the held token now meets 401
  fake.script("GET", "/api/docs-hub/documents",
              Script::reply(401, R"({"error":{"code":"UNAUTHORIZED","message":"again"}})")
                  .repeat(2));  // both attempts
  // Set so that its removal by the ended session can be checked.
  set_cached_user(cloud(), Json{{"id", "usr_1"}});
  ApiResponse answer = get("/api/docs-hub/documents");
  // Refused even with the token the service has just given: the session ends here as it does
  // on the page, which signs out on a 401, so the next start does not come back signed in.
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.data["error"]["message"], "Session ended");
  auto attempts = fake.requests_to("GET", "/api/docs-hub/documents");
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_NE(attempts[0].header("authorization"), attempts[1].header("authorization"));
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);
  EXPECT_EQ(current_access_token(cloud()), std::nullopt);
  EXPECT_EQ(load_refresh_token(cloud()), std::nullopt);
  EXPECT_EQ(get_cached_user(cloud()), std::nullopt);
  EXPECT_EQ(fake.count("POST", "/auth/logout"), 0u);
}

// The held token is revoked, so each request meets 401 and its refresh meets the scripted answer.
// A reset connection and a 500 give 0 "Network error"; a 401 refusal gives 401 "Session ended".
TEST_F(RequestsTest, RefreshOutcomesAfterA401) {
  struct Case {
    const char* name;
    Script refresh;
    uint16_t status;
    const char* message;
  };
  const Case cases[] = {
      {"refresh unreachable", Script::reset(), 0, "Network error"},
      {"refresh refused", Script::reply(401, R"({"error":{"code":"UNAUTHORIZED","message":"x"}})"),
       401, "Session ended"},
      {"refresh failing", Script::reply(500, "{}"), 0, "Network error"},
  };
  for (const auto& c : cases) {
    fake.clear_scripts();
    hold_access_token();
    fake.revoke_access_tokens();
    fake.script("POST", "/auth/refresh", c.refresh);
    ApiResponse answer = get("/api/docs-hub/documents");
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.data["error"]["message"], c.message) << c.name;
    // Clears both tokens, so the next case starts only from its own hold_access_token.
    delete_refresh_token(cloud());
    set_access_token(cloud(), std::nullopt);
  }
}

// A blank, quotes, angle brackets and each non-ASCII byte become %XX, while an existing "%20" and
// "+" are kept as they are. A path with no query is returned unchanged.
TEST(ServiceUrl, QueryCharactersAreEncodedAsABrowserWould) {
  EXPECT_EQ(service_url("http://h", "/p?q=a b&x=../y"), "http://h/p?q=a%20b&x=../y");
  EXPECT_EQ(service_url("http://h", "/p?q=\"<caf\xC3\xA9>'"), "http://h/p?q=%22%3Ccaf%C3%A9%3E%27");
  EXPECT_EQ(service_url("http://h", "/p?a=%20&b=+"), "http://h/p?a=%20&b=+");
  EXPECT_EQ(service_url("http://h", "/p"), "http://h/p");
}

}  // namespace
}  // namespace qv
