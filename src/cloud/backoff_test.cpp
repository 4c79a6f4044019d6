/*
 * Tests the 429 retry loop against the fake service with a signed-in session: the full run of
 * twelve attempts, a recovery after two, no retry on other statuses, and a real abortable sleep
 * cut short by another thread.
 */
#include "cloud/backoff.h"

#include <gtest/gtest.h>

#include <thread>

#include "cloud/cloud_testing.h"

namespace qv {
namespace {

using fake::Script;
using testing::CloudTest;

class BackoffTest : public CloudTest {
 protected:
  // Holds a valid access token, so each attempt reaches the scripted reply.
  void SetUp() override {
    CloudTest::SetUp();
    fake::User user = signed_in_user();
    set_access_token(cloud(), fake.issue_access_token(user.id));
  }
  ApiResponse create(const BackoffSleep& sleep) {
    return request_with_backoff(
        cloud(), "POST", "/api/docs-hub/documents", Json{{"title", "T"}},
        [&](int seconds) { waits.push_back(seconds); }, sleep);
  }
  std::vector<int> waits;
  std::vector<int> slept;
  // Records the asked seconds and returns at once, so twelve attempts take no real time.
  BackoffSleep recording_sleep = [this](std::chrono::seconds s) {
    slept.push_back(static_cast<int>(s.count()));
    return true;
  };
};

TEST_F(BackoffTest, AlwaysBusyGivesUpAfterTwelveAttempts) {
  fake.script("POST", "/api/docs-hub/documents", Script::reply(429, "{}"));
  ApiResponse answer = create(recording_sleep);
  EXPECT_EQ(answer.status, 429);
  EXPECT_EQ(
      dump_json(answer.data),
      R"({"error":{"code":"RATE_LIMITED","message":"The server is busy. Try again later."}})");
  // Twelve waits, the last after the twelfth 429, then the loop ends.
  const std::vector<int> expected = {20, 40, 80, 120, 120, 120, 120, 120, 120, 120, 120, 120};
  EXPECT_EQ(waits, expected);
  EXPECT_EQ(slept, expected);
  EXPECT_EQ(fake.count("POST", "/api/docs-hub/documents"), 12u);
  // Every attempt carries the same body.
  for (const auto& r : fake.requests_to("POST", "/api/docs-hub/documents")) {
    EXPECT_EQ(r.body, R"({"title":"T"})");
  }
}

TEST_F(BackoffTest, BusyTwiceThenTheAnswerComesThrough) {
  // The first two requests get 429; the third reaches the fake's normal document creation.
  fake.script("POST", "/api/docs-hub/documents", Script::reply(429, "{}").repeat(2));
  ApiResponse answer = create(recording_sleep);
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.data["title"], "T");
  EXPECT_EQ(waits, (std::vector<int>{20, 40}));
  EXPECT_EQ(fake.count("POST", "/api/docs-hub/documents"), 3u);
}

TEST_F(BackoffTest, OtherAnswersAreNotRepeated) {
  fake.script("POST", "/api/docs-hub/documents", Script::reply(503, "{}"));
  EXPECT_EQ(create(recording_sleep).status, 503);
  EXPECT_TRUE(waits.empty());
}

// The aborter raises the signal after 100 ms, during the first 20 s wait.
TEST_F(BackoffTest, TheRealSleepEndsAtOnceOnAbort) {
  fake.script("POST", "/api/docs-hub/documents", Script::reply(429, "{}"));
  AbortSignal signal;
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    signal.abort();
  });
  auto start = std::chrono::steady_clock::now();
  ApiResponse answer = create(abortable_sleep(signal));
  auto elapsed = std::chrono::steady_clock::now() - start;
  aborter.join();
  EXPECT_EQ(answer.status, 429);
  EXPECT_EQ(waits, (std::vector<int>{20}));  // cut short in the first 20 s wait
  EXPECT_EQ(fake.count("POST", "/api/docs-hub/documents"), 1u);
  // Under 20 s shows the wait ended on the abort, not at its end.
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

}  // namespace
}  // namespace qv
