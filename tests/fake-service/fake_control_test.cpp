// The fake's control routes, as an end-to-end test steers the fake from another process: they
// change what the fake answers and stay out of the request log.
#include <gtest/gtest.h>
#include <httplib.h>

#include "fake_service.h"
#include "util/json.h"

namespace qv {
namespace {

// Each test starts its own fake and stops at once if start returns zero or less. client makes a
// new connection to the fake's port on each call.
class FakeControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(fake.start(), 0); }

  httplib::Result post(const std::string& path, const Json& body) {
    return client().Post(path, dump_json(body), "application/json");
  }
  httplib::Client client() { return httplib::Client("127.0.0.1", fake.port()); }

  fake::FakeService fake;
};

// The one scripted 503 is used by the first request only; the second gets the route's own 401. The
// log then holds exactly these two requests: the scripted answer is recorded and the control calls
// are not.
TEST_F(FakeControlTest, ScriptedAnswersRunOutThenTheRouteAnswersNormally) {
  auto scripted = post("/__fake/script", Json{{"method", "GET"},
                                              {"path", "/api/docs-hub/me"},
                                              {"status", 503},
                                              {"body", R"({"error":{"code":"DOWN"}})"},
                                              {"times", 1}});
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 204);

  auto first = client().Get("/api/docs-hub/me");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->body, R"({"error":{"code":"DOWN"}})");
  auto second = client().Get("/api/docs-hub/me");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 401);  // no bearer token: the route's own answer

  auto log = client().Get("/__fake/requests");
  ASSERT_TRUE(log);
  Json requests = parse_json(log->body).value();
  ASSERT_EQ(requests.size(), 2u);
  for (const Json& r : requests) EXPECT_EQ(r["path"], "/api/docs-hub/me");
}

// Two scripts go on me and one on limits, then a replacing script goes on me. Both rounds answer
// 418, so neither 500 nor 502 is left, and a script without times answers more than once. limits
// keeps its 503.
TEST_F(FakeControlTest, AReplacingScriptTakesTheRoutesEarlierScriptsAwayAndNoOtherRoutes) {
  const std::string me = "/api/docs-hub/me";
  const std::string limits = "/api/docs-hub/me/limits";
  for (const auto& [path, status] : {std::pair{me, 500}, {me, 502}, {limits, 503}}) {
    ASSERT_TRUE(
        post("/__fake/script", Json{{"method", "GET"}, {"path", path}, {"status", status}}));
  }
  ASSERT_TRUE(post("/__fake/script",
                   Json{{"method", "GET"}, {"path", me}, {"status", 418}, {"replace", true}}));

  for (int round = 0; round < 2; ++round) {
    auto answer = client().Get(me);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 418);
  }
  auto other = client().Get(limits);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 503);
}

// A user made through the control route can sign in at /auth/login. The control route itself
// answers 200 here, not 204.
TEST_F(FakeControlTest, AddedUserCanSignIn) {
  auto added = post("/__fake/users", Json{{"email", "ada@example.com"}, {"password", "pw"}});
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 200);
  EXPECT_EQ(parse_json(added->body).value()["email"], "ada@example.com");
  auto login = post("/auth/login", Json{{"email", "ada@example.com"}, {"password", "pw"}});
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
}

// The cases, in order: a script without a method, a piece that is not an object, a user without an
// email, and an unknown control route.
TEST_F(FakeControlTest, MalformedControlCallsAreRefused) {
  struct Case {
    const char* path;
    Json body;
    int status;
  } cases[] = {
      {"/__fake/script", Json{{"path", "/x"}}, 400},
      {"/__fake/script", Json{{"method", "GET"}, {"path", "/x"}, {"pieces", {1}}}, 400},
      {"/__fake/users", Json::object(), 400},
      {"/__fake/nothing", Json::object(), 404},
  };
  for (const Case& c : cases) {
    auto answer = post(c.path, c.body);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, c.status) << c.path << " " << dump_json(c.body);
  }
}

// The scripted 500 applies only where exactly one non-empty segment stands for the star. Every
// other path gets the fake's own 401, since no token is sent.
TEST_F(FakeControlTest, AStarSegmentMatchesAnyOneSegment) {
  ASSERT_TRUE(post("/__fake/script", Json{{"method", "POST"},
                                          {"path", "/api/docs-hub/documents/*/sync"},
                                          {"status", 500},
                                          {"body", "{}"}}));
  const std::pair<const char*, int> cases[] = {
      {"/api/docs-hub/documents/doc_7/sync", 500},
      {"/api/docs-hub/documents/doc_7/snapshot", 401},  // another route: the fake's own answer
      {"/api/docs-hub/documents//sync", 401},           // an empty segment is no id
      {"/api/docs-hub/documents/a/b/sync", 401},        // one segment only
  };
  for (const auto& [path, status] : cases) {
    auto answer = client().Post(path, "{}", "application/json");
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, status) << path;
  }
}

// A single two-byte piece is repeated without end. The receiving callback returns false after
// 100,000 bytes, which makes the client stop reading.
TEST_F(FakeControlTest, AnEndlessBodyRepeatsItsPiecesUntilTheClientGoes) {
  ASSERT_TRUE(post("/__fake/script", Json{{"method", "GET"},
                                          {"path", "/flood"},
                                          {"contentType", "text/event-stream"},
                                          {"pieces", {{{"bytes", "ab"}}}},
                                          {"endless", true}}));
  std::string received;
  auto answer = client().Get("/flood", [&](const char* data, size_t size) {
    received.append(data, size);
    return received.size() < 100'000;  // then the client goes
  });
  EXPECT_GE(received.size(), 100'000u);
  EXPECT_EQ(received.substr(0, 6), "ababab");
  // The fake must then count one stream closed by the client within 60 seconds.
  ASSERT_TRUE(fake.wait_closed_by_client(1, std::chrono::seconds(60)).has_value());
}

}  // namespace
}  // namespace qv
