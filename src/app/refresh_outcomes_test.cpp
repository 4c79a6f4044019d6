// What a token refresh that goes wrong does to each signed-in path (a proxied call, an assistant
// stream, an upload), all of which go through the one signed-in exchange: only the service's
// refusal signs the user out; no answer, a server error or a hang is offline and keeps the
// stored refresh token.
#include <gtest/gtest.h>

#include "app/commands_testing.h"
#include "cloud/key_store.h"
#include "store/router.h"
#include "upload/upload.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Script;
using std::chrono::milliseconds;
using testing::CommandTest;
using testing::RecordingChannel;

constexpr const char* kTurn = "/api/service-chat/docs/turn";

struct Refresh {
  const char* name;
  Script answer;
  bool refused;  // the service refuses the refresh token
};

struct Start {
  const char* name;
  bool with_access_token;  // held but refused by the service (expired); else none is held
};

// The status a path answered with and the error code it carried.
struct Outcome {
  int status = -1;
  std::string code;
};

std::string code_of(const Json& data) {
  if (!data.is_object() || !data.contains("error")) return "";
  return data["error"].value("code", "");
}

class RefreshOutcomeTest : public CommandTest {
 public:
  // A signed-in user whose access token, if any, the service no longer takes.
  void sign_in(const Start& start) {
    fake::User user = fake.add_user("ada" + std::to_string(++users_) + "@example.com", "pw", "Ada");
    refresh_token = fake.issue_refresh_token(user.id);
    save_refresh_token(cloud(), refresh_token);
    set_cached_user(cloud(), Json{{"id", user.id}, {"name", user.name}});
    set_access_token(cloud(), std::nullopt);
    if (start.with_access_token) {
      set_access_token(cloud(), fake.issue_access_token(user.id));
      fake.revoke_access_tokens();
    }
  }

  Outcome call() {
    CommandResult result = commands::cloud_api(app, "GET", "/api/docs-hub/documents", nullptr);
    Json answer = parse_json(*result).value();
    return {answer["status"].get<int>(), code_of(answer["data"])};
  }
  Outcome stream() {
    CommandResult result =
        run_stream("s", kTurn, Json{{"message", "hi"}}, std::make_shared<RecordingChannel>());
    Json answer = parse_json(*result).value();
    return {answer["status"].get<int>(),
            code_of(parse_json(answer["body"].get<std::string>()).value_or(nullptr))};
  }
  Outcome upload() {
    const std::string id =
        run_local_api(store(), "POST", "documents", Json{{"title", "Lake trip"}}).data["id"];
    RecordingChannel events;
    Result<UploadCounts> counts =
        upload_documents(store(), cloud(), UploadRequest{{id}, std::nullopt, "Saved"}, events,
                         [](std::chrono::seconds) { return true; });
    EXPECT_QV_OK(counts);
    for (const std::string& e : events.events()) {
      Json event = parse_json(e).value();
      if (event["type"] == "docFailed") return {0, event["code"].get<std::string>()};
      if (event["type"] == "docDone") return {200, ""};
    }
    return {};
  }

  std::string refresh_token;
  int users_ = 0;
};

TEST_F(RefreshOutcomeTest, OnlyARefusedRefreshSignsOutOnEveryPath) {
  cloud().timeouts.refresh = milliseconds(300);  // bounds the hanging refresh
  const Refresh refreshes[] = {
      {"refused (401)", Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})"), true},
      {"refused (403)", Script::reply(403, R"({"error":{"code":"FORBIDDEN"}})"), true},
      {"server error (503)", Script::reply(503, R"({"error":{"code":"UNAVAILABLE"}})"), false},
      {"no answer", Script::reset(), false},
      {"hanging", Script::slow(std::chrono::minutes(10)), false},
  };
  const Start starts[] = {{"no access token", false}, {"expired access token", true}};
  struct Path {
    const char* name;
    Outcome (RefreshOutcomeTest::*run)();
    // What the upload reports: a failed document with the answer's code, no status.
    bool upload;
  };
  const Path paths[] = {{"cloud_api", &RefreshOutcomeTest::call, false},
                        {"cloud_stream", &RefreshOutcomeTest::stream, false},
                        {"upload", &RefreshOutcomeTest::upload, true}};

  for (const Refresh& refresh : refreshes) {
    for (const Start& start : starts) {
      for (const Path& path : paths) {
        const std::string what =
            std::string(path.name) + ", " + start.name + ", refresh " + refresh.name;
        fake.clear_scripts();
        sign_in(start);
        fake.script("POST", "/auth/refresh", refresh.answer);

        Outcome outcome = (this->*path.run)();

        if (refresh.refused) {
          if (!path.upload) {
            EXPECT_EQ(outcome.status, 401) << what;
          }
          EXPECT_EQ(outcome.code, "UNAUTHORIZED") << what;
          EXPECT_EQ(load_refresh_token(cloud()), std::nullopt) << what;
        } else {
          EXPECT_EQ(outcome.status, 0) << what;
          EXPECT_EQ(outcome.code, "NETWORK_ERROR") << what;
          EXPECT_EQ(load_refresh_token(cloud()), refresh_token) << what;
          EXPECT_TRUE(fake.refresh_token_valid(refresh_token)) << what;
        }
        EXPECT_EQ(fake.count("POST", "/auth/logout"), 0u) << what;
      }
    }
  }
}

}  // namespace
}  // namespace qv
