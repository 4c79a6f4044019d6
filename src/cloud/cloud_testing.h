// Test fixture of the account client: a fake account service on 127.0.0.1, a real store file in
// a fresh directory, and a cloud state whose key store entries carry a name of their own (removed
// afterwards), so tests never touch the real session.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "call/command_call.h"
#include "cloud/cloud_state.h"
#include "cloud/key_store.h"
#include "cloud/session.h"
#include "fake_service.h"
#include "store/kv.h"
#include "store/store.h"

namespace qv::testing {

// A unique key store service name for one test.
inline std::string unique_key_service() {
  static std::atomic<int> counter{0};
  return "qv-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// How long a test waits for an event before it fails. It bounds only the wait, never how fast the
// event must come, and is generous: the machine may be busy with other work.
inline constexpr std::chrono::seconds kEventDeadline{60};

// Polls `done` until it holds or `kEventDeadline` passes; answers whether it held.
template <typename Done>
bool poll_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kEventDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A channel that keeps every event it is sent.
class RecordingChannel : public Channel {
 public:
  void send(const std::string& event_json) override {
    {
      std::lock_guard lock(mu_);
      events_.push_back(event_json);
    }
    cv_.notify_all();
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  // Waits until an event equal to `event` has arrived; false after `kEventDeadline`.
  bool wait_for(const std::string& event) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kEventDeadline, [&] {
      for (const auto& e : events_) {
        if (e == event) return true;
      }
      return false;
    });
  }
  // The "data" of every chunk event, joined.
  std::string chunk_text();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
};

inline std::string RecordingChannel::chunk_text() {
  std::string text;
  for (const auto& e : events()) {
    auto parsed = parse_json(e);
    if (parsed && parsed->value("type", "") == "chunk")
      text += (*parsed)["data"].get<std::string>();
  }
  return text;
}

class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(fake.start(), 0);
    char pattern[] = "/tmp/qv-cloud-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    auto opened = open_store(dir + "/docs.sqlite3");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    auto client = HttpClient::create();
    ASSERT_TRUE(client.ok());
    shared_store = *opened;
    shared_cloud = make_cloud_state(fake.base_url(), *client);
    shared_cloud->key_service = unique_key_service();
  }

  void TearDown() override {
    if (shared_cloud) delete_refresh_token(*shared_cloud);
    shared_cloud.reset();
    shared_store.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }

  CloudState& cloud() { return *shared_cloud; }
  Store& store() { return *shared_store; }

  // A user of the fake whose refresh token is in the key store; no access token is held.
  fake::User signed_in_user() {
    fake::User user = fake.add_user("ada@example.com", "pw", "Ada");
    save_refresh_token(cloud(), fake.issue_refresh_token(user.id));
    return user;
  }
  // A signed-in session with a valid access token.
  void hold_access_token() {
    fake::User user = signed_in_user();
    set_access_token(cloud(), fake.issue_access_token(user.id));
  }

  fake::FakeService fake;  // declared first: it outlives the client's connections
  std::string dir;
  std::shared_ptr<Store> shared_store;
  std::shared_ptr<CloudState> shared_cloud;
};

}  // namespace qv::testing
