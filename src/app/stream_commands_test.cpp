/*
 * Tests the cloud_stream command against the account service fake. A 200 event-stream answer is
 * relayed by a background task, registered in cloud().streams under streams_mu, as chunk events to
 * a channel, ending with an end event or an error event. Any other answer comes back whole in the
 * command's JSON. register_stream_call must run before cloud_stream, as the dispatcher does, so
 * that cloud_stream_abort can reach the call at every stage: refresh, headers, whole-body read or
 * relay. Page channels that block or go away check that the relay stops and drops the service
 * connection.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/cloud_commands.h"
#include "app/commands_testing.h"
#include "app/dispatcher.h"
#include "app/host_testing.h"
#include "call/memory_call.h"
#include "cloud/key_store.h"
#include "cloud/stream_relay.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using fake::Piece;
using fake::Script;
using std::chrono::milliseconds;
using testing::CommandTest;
using testing::RecordingChannel;

constexpr const char* kTurn = "/api/service-chat/docs/turn";
// Only a relay whose body ended normally sends this; an aborted relay never does.
const std::string kEnd = R"({"type":"end"})";

// Built with dump_json, so the expected text has the same key order and escaping as the relay's
// events.
std::string chunk(const std::string& data) {
  Record event;
  event["type"] = "chunk";
  event["data"] = data;
  return dump_json(event);
}

Script event_stream(std::vector<Piece> pieces) {
  // The pieces, each with an optional delay, stand in for the body, so the empty body text here is
  // never sent.
  Script s = Script::reply(200, "", "text/event-stream");
  s.pieces = std::move(pieces);
  return s;
}

class StreamTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    user = signed_in_user();
    // A token the fake accepts, so calls go through without a refresh unless a test revokes
    // tokens.
    set_access_token(cloud(), fake.issue_access_token(user.id));
  }
  std::string stream(const std::string& id, std::shared_ptr<RecordingChannel> channel,
                     const Json& body = Json{{"message", "hi"}}, const char* path = kTurn) {
    auto result = run_stream(id, path, body, std::move(channel));
    EXPECT_QV_OK(result);
    return *result;
  }
  // The relay task registered under `id`, to watch it even after an abort unregisters it.
  TaskHandle relay(const std::string& id) {
    std::lock_guard lock(cloud().streams_mu);
    auto it = cloud().streams.find(id);
    EXPECT_NE(it, cloud().streams.end()) << "no relay under " << id;
    return it == cloud().streams.end() ? TaskHandle() : it->second.task;
  }
  // Every event the relay sent, once its task is over: nothing can be sent after that.
  std::vector<std::string> after_end(const TaskHandle& task, RecordingChannel& channel) {
    // Only once the task has finished is the event list final, so comparing it earlier could miss
    // a late event.
    EXPECT_TRUE(testing::poll_until([&] { return task.is_finished(); }))
        << "the relay is still running";
    return channel.events();
  }
  // Registers a stream call here, as the dispatcher does, and runs it on a thread of its own, to
  // be stopped or waited for.
  std::future<CommandResult> stream_later(const std::string& id, const Script& answer) {
    fake.script("POST", kTurn, answer);
    auto channel = std::make_shared<RecordingChannel>();
    // Registration happens on the test thread before the worker starts, so an abort sent as soon
    // as this returns always finds the id.
    TaskHandle registered = commands::register_stream_call(app, id, channel);
    return std::async(std::launch::async, [this, id, registered, channel] {
      return commands::cloud_stream(app, id, registered, kTurn, Json{{"message", "hi"}}, channel);
    });
  }
  // The call's answer once it has ended. A call that does not end is a failure; the fake then
  // stops, which ends it.
  std::string answer_of(std::future<CommandResult>& call) {
    // Stopping the fake makes the call's request fail, so call.wait() returns instead of hanging
    // the test.
    if (call.wait_for(std::chrono::seconds(90)) != std::future_status::ready) {
      fake.stop();
      call.wait();
      ADD_FAILURE() << "the call did not end";
      return "";
    }
    CommandResult result = call.get();
    EXPECT_QV_OK(result);
    // An error is returned as its message, so a failed call shows up in the comparison that
    // follows.
    return result.ok() ? *result : result.error().message;
  }
  bool registered(const std::string& id) {
    std::lock_guard lock(cloud().streams_mu);
    return cloud().streams.count(id) > 0;
  }
  fake::User user;
};

// A 200 answer that is not an event stream, whose body starts and then never ends.
Script endless_json(std::string first_piece) {
  Script s = Script::reply(200, "", "application/json");
  s.pieces = {{std::move(first_piece)}};
  s.stay_open = true;
  return s;
}

// Waits until `reached` holds; false when it does not within a generous time.
template <class Reached>
bool wait_until(Reached reached) {
  // Polls every 2 ms for up to 30 s, for states that have no event to wait on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

// The answer for an aborted call, an unreachable service and a read past the time limit: status 0
// with the error as a JSON string body.
const std::string kNetworkError =
    R"({"status":0,"contentType":"application/json","body":"{\"error\":{\"code\":\"NETWORK_ERROR\",\"message\":\"NETWORK_ERROR\"}}"})";

// The count of trailing bytes that begin a character still able to complete. Example: "ab" plus
// the first two bytes of a three-byte character gives 2; the third byte completes it and gives 0.
// Byte pairs that no continuation could make valid (overlong, surrogate, above U+10FFFF, stray
// continuation) give 0, so they are not held back.
TEST(Utf8Tail, OnlyACharacterStartedAtTheEndIsHeldBack) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 0},
      {"ab\xE2", 1},
      {"ab\xE2\x82", 2},
      {"ab\xE2\x82\xAC", 0},
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98\x80", 0},
      {"\xC3", 1},
      {"a\x82", 0},  // a stray continuation byte never completes
      {"\xC0", 0},   // never a lead byte
      {"\xFF", 0},
      {"\xE0\x80", 0},  // overlong form: can never complete
      {"\xED\xA0", 0},  // a surrogate: can never complete
      {"\xF4\x90", 0},  // above U+10FFFF
      {"\xE0\xA0", 2},
      {"\x82\x82\x82\x82", 0},
  };
  for (const auto& [bytes, tail] : cases) {
    EXPECT_EQ(incomplete_utf8_tail(bytes), tail) << ::testing::PrintToString(bytes);
  }
}

TEST_F(StreamTest, RelaysTheEventStreamAndSendsTheRequestAsTheServiceExpects) {
  auto channel = std::make_shared<RecordingChannel>();
  // For a relayed stream the body is null: the data goes through the channel instead.
  EXPECT_EQ(stream("s1", channel, Json{{"z", 1}, {"a", "x"}}),
            R"({"status":200,"contentType":"text/event-stream","body":null})");
  ASSERT_TRUE(channel->wait_for(kEnd));
  EXPECT_EQ(channel->chunk_text(),
            "data: {\"delta\":\"Hello from the assistant.\",\"type\":\"text\"}\n\n"
            "data: {\"type\":\"done\"}\n\n");
  EXPECT_EQ(channel->events().back(), kEnd);

  auto sent = fake.requests_to("POST", kTurn);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + *current_access_token(cloud()));
  EXPECT_EQ(sent[0].header("accept"), "text/event-stream");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  // The body goes out as dump_json writes it, with keys in order, not in the order they were
  // given.
  EXPECT_EQ(sent[0].body, R"({"a":"x","z":1})");

  // A null body is sent as the JSON text null.
  auto second = std::make_shared<RecordingChannel>();
  stream("s2", second, nullptr);
  EXPECT_EQ(fake.requests_to("POST", kTurn).back().body, "null");
}

// Each chunk must be non-empty and end on a character boundary. A partial character at the very
// end of the body is dropped, and invalid bytes become U+FFFD.
TEST_F(StreamTest, ChunksAreCutOnlyBetweenCharacters) {
  // The pauses make the relay likely to read the pieces apart; whichever way it reads them, no
  // chunk may end inside a character.
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string text;  // what the chunks carry, joined
  };
  const Case cases[] = {
      {"three-byte character split across pieces",
       {{"data: \xE2\x82"}, {"\xAC!\n\n", milliseconds(50)}},
       "data: \xE2\x82\xAC!\n\n"},
      {"body ending inside a character", {{"ok\xF0\x9F"}}, "ok"},
      {"a piece that is all partial character",
       {{"\xE2"}, {"\x82", milliseconds(30)}, {"\xAC", milliseconds(30)}},
       "\xE2\x82\xAC"},
      {"bytes that are not UTF-8 become U+FFFD",
       {{"a\xFF"
         "b"}},
       "a\xEF\xBF\xBD"
       "b"},
  };
  // Each case gets its own id, so relay(id) finds that case's task and not an earlier one.
  int n = 0;
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.script("POST", kTurn, event_stream(c.pieces));
    auto channel = std::make_shared<RecordingChannel>();
    const std::string id = "split" + std::to_string(n++);
    stream(id, channel);
    std::vector<std::string> events = after_end(relay(id), *channel);
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back(), kEnd) << c.name;
    // Every event but the last must be a chunk; the last is checked as the end event above.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      auto event = parse_json(events[i]);
      ASSERT_TRUE(event && (*event)["type"] == "chunk") << c.name << ": " << events[i];
      const std::string data = (*event)["data"].get<std::string>();
      EXPECT_FALSE(data.empty()) << c.name;
      EXPECT_EQ(incomplete_utf8_tail(data), 0u) << c.name << ": " << events[i];
    }
    EXPECT_EQ(channel->chunk_text(), c.text) << c.name;
  }
}

// Only a 200 answer with an event-stream content type is relayed; a 500 event stream comes back
// whole too. The body is returned verbatim as a string (its keys keep the service's order), with
// invalid UTF-8 replaced, and a reset connection gives status 0.
TEST_F(StreamTest, AnswersThatAreNotEventStreamsComeBackWhole) {
  struct Case {
    const char* name;
    Script answer;
    std::string expected;
  };
  const Case cases[] = {
      {"200 JSON", Script::reply(200, R"({"b":1,"a":2})"),
       R"({"status":200,"contentType":"application/json","body":"{\"b\":1,\"a\":2}"})"},
      {"500 event stream", Script::reply(500, "data: oops\n\n", "text/event-stream"),
       R"({"status":500,"contentType":"text/event-stream","body":"data: oops\n\n"})"},
      {"403 error", Script::reply(403, R"({"error":{"code":"FORBIDDEN"}})"),
       R"({"status":403,"contentType":"application/json","body":"{\"error\":{\"code\":\"FORBIDDEN\"}}"})"},
      {"invalid UTF-8 body", Script::reply(200, "caf\xC3", "text/plain"),
       "{\"status\":200,\"contentType\":\"text/plain\",\"body\":\"caf\xEF\xBF\xBD\"}"},
      {"service unreachable", Script::reset(),
       R"({"status":0,"contentType":"application/json","body":"{\"error\":{\"code\":\"NETWORK_ERROR\",\"message\":\"NETWORK_ERROR\"}}"})"},
  };
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.script("POST", kTurn, c.answer);
    auto channel = std::make_shared<RecordingChannel>();
    EXPECT_EQ(stream("whole", channel), c.expected) << c.name;
    // No relay was started, so nothing can arrive later either.
    std::lock_guard lock(cloud().streams_mu);
    EXPECT_EQ(cloud().streams.count("whole"), 0u) << c.name;
    EXPECT_TRUE(channel->events().empty()) << c.name;
  }
}

TEST_F(StreamTest, EventStreamWithParametersQualifies) {
  Script s = event_stream({{"data: x\n\n"}});
  // A content type with parameters still counts as an event stream, and the answer echoes it in
  // full.
  s.content_type = "text/event-stream; charset=utf-8";
  fake.script("POST", kTurn, s);
  auto channel = std::make_shared<RecordingChannel>();
  EXPECT_EQ(stream("p", channel),
            R"({"status":200,"contentType":"text/event-stream; charset=utf-8","body":null})");
  EXPECT_TRUE(channel->wait_for(kEnd));
}

TEST_F(StreamTest, RefusedPathAndMissingTokenAreAnsweredWithoutARequest) {
  auto channel = std::make_shared<RecordingChannel>();
  // A refused path is answered with 400 before any token check or request.
  EXPECT_EQ(
      stream("v", channel, nullptr, "/auth/refresh"),
      R"({"status":400,"contentType":"application/json","body":"{\"error\":{\"code\":\"VALIDATION_ERROR\",\"message\":\"VALIDATION_ERROR\"}}"})");
  // With neither an access nor a refresh token there is nothing to send or refresh, so the call
  // gives 401 without a request.
  set_access_token(cloud(), std::nullopt);
  delete_refresh_token(cloud());
  EXPECT_EQ(
      stream("v", channel),
      R"({"status":401,"contentType":"application/json","body":"{\"error\":{\"code\":\"UNAUTHORIZED\",\"message\":\"UNAUTHORIZED\"}}"})");
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(StreamTest, A401IsRefreshedOnceThenTheStreamIsRelayed) {
  // The first request gets 401, one refresh follows, and the retry carries a new token, so the two
  // authorization headers differ.
  fake.revoke_access_tokens();
  auto channel = std::make_shared<RecordingChannel>();
  EXPECT_EQ(stream("r", channel),
            R"({"status":200,"contentType":"text/event-stream","body":null})");
  EXPECT_TRUE(channel->wait_for(kEnd));
  auto sent = fake.requests_to("POST", kTurn);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].header("authorization"), sent[1].header("authorization"));
  EXPECT_EQ(fake.count("POST", "/auth/refresh"), 1u);

  // When the refresh signs the user out, the answer is 401 and nothing is relayed.
  fake.revoke_access_tokens();
  // A refused refresh signs the user out, and the stream call answers 401 instead of retrying.
  fake.script("POST", "/auth/refresh", Script::reply(401, "{}"));
  auto refused = std::make_shared<RecordingChannel>();
  EXPECT_EQ(
      stream("r2", refused),
      R"({"status":401,"contentType":"application/json","body":"{\"error\":{\"code\":\"UNAUTHORIZED\",\"message\":\"UNAUTHORIZED\"}}"})");
}

TEST_F(StreamTest, ABodyThatBreaksOffEndsWithAnError) {
  Script s = event_stream({{"data: a\n\n"}});
  // The fake cuts the connection after the pieces, so the relay ends with one chunk and then an
  // error event instead of an end event.
  s.reset_after = true;
  fake.script("POST", kTurn, s);
  auto channel = std::make_shared<RecordingChannel>();
  stream("e", channel);
  auto events = after_end(relay("e"), *channel);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], chunk("data: a\n\n"));
  auto last = parse_json(events[1]);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["type"], "error");
  EXPECT_FALSE((*last)["message"].get<std::string>().empty());
}

TEST_F(StreamTest, AbortClosesTheServiceConnectionAndSendsNoEnd) {
  Script s = event_stream({{"data: first\n\n"}});
  // The connection stays open after the first chunk, so only the abort can end this relay.
  s.stay_open = true;
  fake.script("POST", kTurn, s);
  auto channel = std::make_shared<RecordingChannel>();
  stream("a", channel);
  ASSERT_TRUE(channel->wait_for(chunk("data: first\n\n")));
  ASSERT_EQ(fake.open_streams(), 1);
  const TaskHandle task = relay("a");

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(*commands::cloud_stream_abort(app, "a"), "null");
  const auto returned = std::chrono::steady_clock::now() - start;
  auto closed = fake.wait_closed_by_client(1, testing::kEventDeadline);
  ASSERT_TRUE(closed.has_value()) << "the service still holds the connection";
  EXPECT_EQ(fake.open_streams(), 0);
  // After the abort, the relay has sent nothing more: no end event and no error event.
  EXPECT_EQ(after_end(task, *channel), std::vector<std::string>{chunk("data: first\n\n")});
  std::cout << "[ stream abort ] abort returned after "
            << std::chrono::duration_cast<std::chrono::microseconds>(returned).count()
            << " us; the service saw the connection closed after " << closed->count() << " ms\n";

  // Aborting again, or an id never used, answers null too.
  EXPECT_EQ(*commands::cloud_stream_abort(app, "a"), "null");
  EXPECT_EQ(*commands::cloud_stream_abort(app, "never"), "null");
}

TEST_F(StreamTest, ASecondStreamWithTheSameIdReplacesTheFirstInTheRegistry) {
  Script s = event_stream({{"data: open\n\n"}});
  s.stay_open = true;
  fake.script("POST", kTurn, s);
  auto first = std::make_shared<RecordingChannel>();
  auto second = std::make_shared<RecordingChannel>();
  stream("same", first);
  // Re-registering "same" replaces the first relay's entry; the first relay keeps running but can
  // no longer be aborted by id.
  stream("same", second);
  const TaskHandle second_task = relay("same");
  ASSERT_TRUE(second->wait_for(chunk("data: open\n\n")));
  ASSERT_EQ(fake.open_streams(), 2);

  EXPECT_EQ(*commands::cloud_stream_abort(app, "same"), "null");
  ASSERT_TRUE(fake.wait_closed_by_client(1, testing::kEventDeadline).has_value());
  // The abort reaches only the registered (second) relay; the first relay's connection stays open.
  EXPECT_EQ(fake.open_streams(), 1);  // only the second stopped

  fake.release_streams();  // the first one's body now ends normally
  ASSERT_TRUE(first->wait_for(kEnd));
  EXPECT_EQ(after_end(second_task, *second), std::vector<std::string>{chunk("data: open\n\n")});
}

TEST_F(StreamTest, AbortReachesTheCallBeforeAnyRelayExists) {
  enum class Held { refresh, headers, body };
  struct Case {
    const char* name;
    Script answer;  // the stream route's
    Held held;      // where the service holds the call when the abort comes
  };
  const Case cases[] = {
      {"during the token refresh", event_stream({{"data: x\n\n"}}), Held::refresh},
      {"waiting for the answer", Script::slow(std::chrono::minutes(10)), Held::headers},
      {"reading an answer that is not an event stream", endless_json("{\"partial\":"), Held::body},
  };
  int closed = 0;
  for (const auto& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    // Saved so the refresh case can show that an aborted refresh keeps the stored refresh token.
    const std::string refresh_token = *load_refresh_token(cloud());
    if (c.held == Held::refresh) {
      set_access_token(cloud(), std::nullopt);
      fake.script("POST", "/auth/refresh", Script::slow(std::chrono::minutes(10)));
      // Only the abort can end this refresh within the test's wait.
      cloud().timeouts.refresh = std::chrono::minutes(10);
    }
    auto call = stream_later("stop", c.answer);
    // The abort is sent only once the call is held at the chosen stage; an abort that comes before
    // the call starts is a separate test.
    ASSERT_TRUE(wait_until([&] {
      switch (c.held) {
        case Held::refresh:
          return fake.count("POST", "/auth/refresh") == 1;
        case Held::headers:
          return fake.count("POST", kTurn) == 1;
        case Held::body:
          return fake.open_streams() == 1;
      }
      return false;
    })) << c.name;
    EXPECT_EQ(*commands::cloud_stream_abort(app, "stop"), "null");
    EXPECT_EQ(answer_of(call), kNetworkError) << c.name;
    EXPECT_FALSE(registered("stop")) << c.name;
    // A call held in its refresh never reaches the stream route.
    EXPECT_EQ(fake.count("POST", kTurn), c.held == Held::refresh ? 0u : 1u) << c.name;
    if (c.held == Held::refresh) {
      // An aborted refresh is no refusal: the user stays signed in.
      EXPECT_EQ(load_refresh_token(cloud()), refresh_token) << c.name;
      // The aborted refresh left no access token, so the next case gets a new one.
      set_access_token(cloud(), fake.issue_access_token(user.id));
    }
    if (c.held == Held::body) {
      // The fake counts client closes across cases, so the expected count grows by one for each
      // case that opened a body.
      EXPECT_TRUE(fake.wait_closed_by_client(++closed, milliseconds(30000)).has_value()) << c.name;
    }
  }
}

TEST_F(StreamTest, AnAbortBeforeTheCallStartsSendsNothing) {
  auto channel = std::make_shared<RecordingChannel>();
  // Aborting between registration and the call makes cloud_stream answer as a network error
  // without sending any request.
  TaskHandle early = commands::register_stream_call(app, "early", channel);
  EXPECT_EQ(*commands::cloud_stream_abort(app, "early"), "null");
  CommandResult answer =
      commands::cloud_stream(app, "early", early, kTurn, Json{{"message", "hi"}}, channel);
  ASSERT_QV_OK(answer);
  EXPECT_EQ(*answer, kNetworkError);
  EXPECT_EQ(fake.count("POST", kTurn), 0u);
  EXPECT_FALSE(registered("early"));
  EXPECT_TRUE(channel->events().empty());
}

TEST_F(StreamTest, AStreamAbortedAtOnceThroughTheDispatcherNeverRelays) {
  // The page posts the stream and its abort in one turn: the abort is taken before the stream's
  // worker may have begun.
  Script s = event_stream({{"data: first\n\n"}});
  s.stay_open = true;
  fake.script("POST", kTurn, s);
  testing::TestHost host(std::make_shared<AppState>(app));
  // Twenty streams, each followed at once by its abort, to catch an abort taken before the
  // stream's worker has begun.
  constexpr int kStreams = 20;
  std::vector<std::future<testing::Answer>> answers;
  std::mutex events_mu;
  std::vector<std::string> events;
  for (int i = 0; i < kStreams; ++i) {
    const std::string id = "now" + std::to_string(i);
    auto promise = std::make_shared<std::promise<testing::Answer>>();
    answers.push_back(promise->get_future());
    // The second callback takes the command's answer; the third takes events sent to the page's
    // channel, which must stay empty.
    auto stream = std::make_shared<MemoryCall>(
        "cloud_stream",
        Json{{"id", id}, {"path", kTurn}, {"body", nullptr}, {"onEvent", {{"__channel", i}}}},
        [promise](bool ok, const std::string& json) {
          promise->set_value({ok, json});
        },
        [&](int64_t, const std::string& event) {
          std::lock_guard lock(events_mu);
          events.push_back(event);
        });
    ASSERT_TRUE(invoke_handler(host, stream));
    ASSERT_TRUE(host.call("cloud_stream_abort", Json{{"id", id}}).has_value());
  }
  for (auto& answer : answers) {
    testing::Answer a = answer.get();
    EXPECT_TRUE(a.resolved);
    EXPECT_EQ(a.json, kNetworkError);
  }
  EXPECT_TRUE(wait_until([&] { return fake.open_streams() == 0; }));
  // A call whose arguments do not read is rejected and leaves nothing registered.
  std::optional<testing::Answer> refused = host.call(
      "cloud_stream", Json{{"id", "bad"}, {"body", nullptr}, {"onEvent", {{"__channel", 99}}}});
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->resolved);
  {
    std::lock_guard lock(cloud().streams_mu);
    EXPECT_TRUE(cloud().streams.empty());
  }
  std::lock_guard lock(events_mu);
  EXPECT_TRUE(events.empty());
}

// A page that takes `room` events and then falls behind for good: a further send waits, as the
// window's channel does, until the channel is closed.
class BehindPage : public Channel {
 public:
  explicit BehindPage(std::size_t room) : room_(room) {}
  // Counts the attempt before waiting, so wait_blocked can see a send that found no room. The send
  // blocks until there is room or the channel is closed; after close the event is dropped.
  void send(const std::string& event_json) override {
    std::unique_lock lock(mu_);
    ++attempts_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return closed_ || taken_.size() < room_; });
    if (!closed_) taken_.push_back(event_json);
  }
  // Wakes a send blocked in the wait, which then drops its event.
  void close() override {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  // Waits until a send finds no room.
  bool wait_blocked() {
    std::unique_lock lock(mu_);
    // An attempt beyond the room means a send is now waiting.
    return cv_.wait_for(lock, testing::kEventDeadline, [&] { return attempts_ > room_; });
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mu_);
    return taken_;
  }

 private:
  const std::size_t room_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::size_t attempts_ = 0;
  bool closed_ = false;
  std::vector<std::string> taken_;
};

TEST_F(StreamTest, ARelayWaitingForASlowPageStopsOnAbortAndSendsNothingMore) {
  // The service sends 64 KiB frames as fast as it can.
  Script flood = event_stream({{"data: " + std::string(64 * 1024, 'x') + "\n\n"}});
  flood.endless = true;
  fake.script("POST", kTurn, flood);
  // With room for three events, the fourth send blocks the relay for good. Taken events are never
  // removed, so only the channel's close can release that send after the abort.
  auto page = std::make_shared<BehindPage>(3);
  ASSERT_QV_OK(run_stream("flood", kTurn, nullptr, page));
  const TaskHandle task = relay("flood");
  ASSERT_TRUE(page->wait_blocked());
  EXPECT_FALSE(task.is_finished());

  EXPECT_EQ(*commands::cloud_stream_abort(app, "flood"), "null");
  EXPECT_TRUE(testing::poll_until([&] { return task.is_finished(); }));
  EXPECT_TRUE(fake.wait_closed_by_client(1, milliseconds(30000)).has_value());
  // Exactly the three events taken before the block; the blocked one was dropped.
  EXPECT_EQ(page->taken().size(), 3u);
}

TEST_F(StreamTest, AWholeAnswerIsReadOnlyUpToItsSizeAndTimeLimits) {
  struct Case {
    const char* name;
    Script answer;
    milliseconds time_limit;  // the request time limit, which bounds the read
    std::string expected;
  };
  // One byte over kMaxAnswerBytes gives BAD_RESPONSE with the 200 status kept; a body that stalls
  // past 300 ms gives the network error. Either way the connection is closed.
  const Case cases[] = {
      {"longer than the cap", endless_json(std::string(kMaxAnswerBytes + 1, ' ')),
       milliseconds(60'000),
       R"({"status":200,"contentType":"application/json","body":"{\"error\":{\"code\":\"BAD_RESPONSE\",\"message\":\"BAD_RESPONSE\"}}"})"},
      {"slower than the time limit", endless_json("{"), milliseconds(300), kNetworkError},
  };
  int closed = 0;
  for (const auto& c : cases) {
    fake.clear_scripts();
    // The request time limit is set per case, since it bounds the whole-body read as well.
    cloud().timeouts.request = c.time_limit;
    auto call = stream_later("whole", c.answer);
    EXPECT_EQ(answer_of(call), c.expected) << c.name;
    EXPECT_TRUE(fake.wait_closed_by_client(++closed, milliseconds(30000)).has_value()) << c.name;
    EXPECT_FALSE(registered("whole")) << c.name;
  }
}

TEST_F(StreamTest, ARelayThatCannotGetAThreadRejectsTheCallAndClosesTheConnection) {
  Script s = event_stream({{"data: first\n\n"}});
  s.stay_open = true;
  fake.script("POST", kTurn, s);
  auto channel = std::make_shared<RecordingChannel>();
  // While this is in scope, starting the relay's thread fails; the expected error carries the
  // system's text for that failure.
  ThreadStartsFail no_threads;
  CommandResult result = run_stream("t", kTurn, nullptr, channel);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "cannot start the task: Resource temporarily unavailable");
  // The connection already opened for the stream is closed, so the service is not left holding it.
  EXPECT_TRUE(fake.wait_closed_by_client(1, milliseconds(30000)).has_value());
  EXPECT_FALSE(registered("t"));
  EXPECT_TRUE(channel->events().empty());
}

// Finished relays stay registered until the next stream call removes them.
TEST_F(StreamTest, FinishedRelaysArePurgedByTheNextStream) {
  auto channel = std::make_shared<RecordingChannel>();
  stream("old", channel);
  after_end(relay("old"), *channel);
  stream("new", std::make_shared<RecordingChannel>());
  std::lock_guard lock(cloud().streams_mu);
  EXPECT_EQ(cloud().streams.count("old"), 0u);
  EXPECT_EQ(cloud().streams.count("new"), 1u);
}

// A page's channel that the test makes go, as the window's goes when its page is reloaded or its
// web process stops: from then on every send is dropped at once, however fast it comes.
class LeavingPage : public Channel {
 public:
  // Counts each send as taken until the page goes, then as dropped, so a test can see reading go
  // on after the page left.
  void send(const std::string&) override {
    std::lock_guard lock(mu_);
    if (gone_) {
      ++dropped_;
    } else {
      ++taken_;
    }
  }
  void on_receiver_gone(std::function<void()> gone) override {
    std::lock_guard lock(mu_);
    on_gone_ = std::move(gone);
  }
  // The callback is moved out under the lock and called after it is released, so it can call back
  // into the channel without deadlock; because it was moved, it runs at most once.
  void leave() {
    std::function<void()> gone;
    {
      std::lock_guard lock(mu_);
      gone_ = true;
      gone = std::move(on_gone_);
    }
    if (gone) gone();
  }
  std::size_t taken() {
    std::lock_guard lock(mu_);
    return taken_;
  }
  std::size_t dropped() {
    std::lock_guard lock(mu_);
    return dropped_;
  }

 private:
  std::mutex mu_;
  bool gone_ = false;
  std::function<void()> on_gone_;
  std::size_t taken_ = 0;
  std::size_t dropped_ = 0;
};

TEST_F(StreamTest, APageThatGoesTakesItsStreamsWithIt) {
  // The service sends 64 KiB frames as fast as it can, for as long as the client reads.
  Script flood = event_stream({{"data: " + std::string(64 * 1024, 'x') + "\n\n"}});
  flood.endless = true;
  enum class Left { relaying, waiting_for_the_answer, before_the_call };
  struct Case {
    const char* name;
    Script answer;
    Left left;
  };
  const Case cases[] = {
      {"while its answer is relayed", flood, Left::relaying},
      {"while the service holds the answer back", Script::slow(std::chrono::minutes(10)),
       Left::waiting_for_the_answer},
      {"before its call runs", flood, Left::before_the_call},
  };
  int closed = 0;
  for (const Case& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    fake.script("POST", kTurn, c.answer);
    auto page = std::make_shared<LeavingPage>();
    const TaskHandle registered = commands::register_stream_call(app, "turn", page);
    // Leaving here, before the call runs, must stop the call before any request is sent.
    if (c.left == Left::before_the_call) page->leave();
    auto call = std::async(std::launch::async, [this, registered, page] {
      return commands::cloud_stream(app, "turn", registered, kTurn, Json{{"message", "hi"}}, page);
    });
    if (c.left == Left::relaying) {
      ASSERT_TRUE(wait_until([&] { return page->taken() > 0; })) << c.name;
      page->leave();
      // A stream already being relayed has answered 200; the status field follows the opening
      // brace at index 1.
      EXPECT_EQ(answer_of(call).find("\"status\":200"), 1u) << c.name;
      // Stopped, its connection closed: not read and dropped for as long as the service sends.
      EXPECT_TRUE(testing::poll_until([&] { return registered.is_finished(); })) << c.name;
      EXPECT_TRUE(fake.wait_closed_by_client(++closed, milliseconds(30000)).has_value()) << c.name;
      const std::size_t dropped = page->dropped();
      // One send in flight when the page went may be dropped; more would mean the relay kept
      // reading.
      EXPECT_LE(dropped, 1u) << c.name << ": read on after the page went";
    } else {
      if (c.left == Left::waiting_for_the_answer) {
        ASSERT_TRUE(wait_until([&] { return fake.count("POST", kTurn) == 1; })) << c.name;
        page->leave();
      }
      EXPECT_EQ(answer_of(call), kNetworkError) << c.name;
      EXPECT_EQ(fake.count("POST", kTurn), c.left == Left::before_the_call ? 0u : 1u) << c.name;
      EXPECT_EQ(page->taken(), 0u) << c.name;
    }
    // In every case, the service is left holding no connection.
    EXPECT_EQ(fake.open_streams(), 0) << c.name;
  }
}

}  // namespace
}  // namespace qv
