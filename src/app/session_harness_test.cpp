// The account session through qv-harness, as bug reports drive it, against the account service
// fake: calls of one account waiting behind a refresh that hangs, while that account signs out
// and another signs in. The harness keeps its refresh token under the program's own key store
// name, so it runs in a user namespace of its own, whose user keyring is a fresh one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "app/host_testing.h"
#include "cloud/cloud_testing.h"
#include "fake_state.h"
#include "util/handle.h"

namespace qv {
namespace {

using testing::TempDir;

bool private_keyring_available() { return std::system("unshare -U -r true 2>/dev/null") == 0; }

// qv-harness --concurrent, fed line by line; its answers read back by id.
class LiveHarness {
 public:
  LiveHarness(const std::string& data_dir, const std::string& api_url) : out_(io_.path() + "/out") {
    const std::string cmd = "QUORVANE_API_URL='" + api_url + "' unshare -U -r " + QV_HARNESS_PATH +
                            " --concurrent --data-dir '" + data_dir + "' >" + out_;
    in_.reset(popen(cmd.c_str(), "w"));
  }
  ~LiveHarness() { close(); }
  bool running() const { return in_ != nullptr; }

  void send(const Json& line) {
    const std::string text = dump_json(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), in_.get());
    std::fflush(in_.get());
  }
  // The answers so far, by id.
  std::map<int, Json> answers() {
    std::map<int, Json> by_id;
    std::ifstream in(out_);
    for (std::string line; std::getline(in, line);) {
      std::optional<Json> answer = parse_json(line);
      if (answer && answer->contains("id") && (*answer)["id"].is_number_integer()) {
        by_id[(*answer)["id"].get<int>()] = *answer;
      }
    }
    return by_id;
  }
  // Waits for the answer of `id`; null after the tests' deadline.
  Json answer(int id) {
    Json found = nullptr;
    testing::poll_until([&] {
      auto all = answers();
      auto it = all.find(id);
      if (it == all.end()) return false;
      found = it->second;
      return true;
    });
    return found;
  }
  // Ends the input; the harness answers what is left and exits.
  int close() {
    if (!in_) return -1;
    return pclose(in_.release());
  }

 private:
  TempDir io_;
  std::string out_;
  Handle<FILE, pclose> in_;
};

Json login(int id, const std::string& email) {
  return {{"id", id}, {"cmd", "auth_login"}, {"args", {{"email", email}, {"password", "pw"}}}};
}

TEST(SessionHarness, CallsWaitingBehindAHangingRefreshEndWithTheirSessionAndSignOutGoesThrough) {
  if (!private_keyring_available()) GTEST_SKIP() << "no user namespace for a private keyring";
  fake::FakeService fake;
  ASSERT_GT(fake.start(), 0);
  const fake::User ann = fake.add_user("ann@example.com", "pw", "Ann");
  const fake::User bea = fake.add_user("bea@example.com", "pw", "Bea");
  TempDir dir;
  LiveHarness harness(dir.path(), fake.base_url());
  ASSERT_TRUE(harness.running());

  harness.send(login(1, "ann@example.com"));
  ASSERT_EQ(harness.answer(1)["resolve"]["status"], 200);

  // Ann's token expires; the refresh hangs. More calls of hers than tasks were ever allowed to
  // run at once wait behind it, each creating a private document.
  fake.revoke_access_tokens();
  fake::Script held = fake::Script::reply(200);
  held.pieces = {{dump_json(Json{{"accessToken", fake.issue_access_token(ann.id)}}),
                  std::chrono::milliseconds(0)}};
  held.stay_open = true;
  fake.script("POST", "/auth/refresh", held.repeat(1));
  constexpr int kCalls = 130;
  for (int i = 0; i < kCalls; ++i) {
    harness.send({{"id", 100 + i},
                  {"cmd", "cloud_api"},
                  {"args",
                   {{"method", "POST"},
                    {"path", "/api/docs-hub/documents"},
                    {"body", {{"title", "Ann's private " + std::to_string(i)}}}}}});
  }
  ASSERT_TRUE(testing::poll_until(
      [&] { return fake.count("POST", "/api/docs-hub/documents") == std::size_t{kCalls}; }));
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);

  // Ann signs out and Bea signs in, while every one of those calls still waits.
  harness.send({{"id", 2}, {"cmd", "auth_logout"}, {"args", Json::object()}});
  EXPECT_EQ(harness.answer(2), Json::parse(R"({"id":2,"resolve":null})"));
  harness.send(login(3, "bea@example.com"));
  ASSERT_EQ(harness.answer(3)["resolve"]["status"], 200);
  fake.release_streams();

  for (int i = 0; i < kCalls; ++i) {
    const Json answer = harness.answer(100 + i);
    ASSERT_TRUE(answer.contains("resolve")) << answer;
    EXPECT_EQ(answer["resolve"]["status"], 401) << answer;
  }
  EXPECT_EQ(fake.count("POST", "/api/docs-hub/documents"), std::size_t{kCalls});
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);
  fake.with_state([&](fake::FakeService::State& state) {
    for (const auto& [id, doc] : state.documents) {
      ADD_FAILURE() << doc.title << " was created for " << (doc.owner == bea.id ? "Bea" : "Ann");
    }
  });
  harness.send({{"id", 4}, {"cmd", "auth_logout"}, {"args", Json::object()}});
  harness.answer(4);
  EXPECT_EQ(harness.close(), 0);
}

}  // namespace
}  // namespace qv
