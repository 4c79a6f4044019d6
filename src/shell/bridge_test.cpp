// The bridge's gate and its answers, without a window: messages go in as the handler receives
// them, and what the page would be sent comes out of the delivery queue.
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/glib_handles.h"

namespace qv {
namespace {

struct Page {
  std::vector<std::shared_ptr<CommandCall>> routed;
  std::vector<DeliveryItem> delivered;
  // Declared before the bridge, so the bridge goes first.
  GObjectPtr<WebKitUserContentManager> content{webkit_user_content_manager_new()};
  std::unique_ptr<Bridge> bridge = std::make_unique<Bridge>(
      content.get(),
      [this](std::shared_ptr<CommandCall> call) { routed.push_back(std::move(call)); },
      [this](std::vector<DeliveryItem> batch, Delivery::Delivered done) {
        delivered.insert(delivered.end(), batch.begin(), batch.end());
        done();
      });

  Page() { bridge->document_committed("app://localhost/index.html"); }
  // A message as the top-level page writes it.
  std::string message(std::string id_json, std::string cmd_json, std::string args_json = "{}") {
    return R"({"id":)" + id_json + R"(,"cmd":)" + cmd_json + R"(,"args":)" + args_json +
           R"(,"key":")" + bridge->key() + R"("})";
  }
  std::vector<std::string> deliveries() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::vector<std::string> out;
    for (const auto& d : delivered) out.push_back(d.kind + " " + d.id_json + " " + d.payload_json);
    delivered.clear();
    return out;
  }
};

TEST(Bridge, HearsOnlyTheAppsTopLevelPage) {
  struct Case {
    const char* committed;  // the view's document; null for none yet
    std::string key;        // "" for the bridge's own
    bool closed;
    bool heard;
  } cases[] = {
      {"app://localhost/index.html", "", false, true},
      {"app://localhost/#/documents/loc_1", "", false, true},
      {nullptr, "", false, false},
      {"about:blank", "", false, false},
      {"https://example.com/", "", false, false},
      {"app://localhost.example.com/index.html", "", false, false},
      // A frame's script cannot read the top frame's key.
      {"app://localhost/index.html", "none", false, false},
      {"app://localhost/index.html", "0123456789abcdef0123456789abcdef", false, false},
      {"app://localhost/index.html", "", true, false},
  };
  for (const Case& c : cases) {
    Page page;
    page.bridge->document_committed(c.committed);
    if (c.closed) page.bridge->close();
    // The call, and a message that would be refused, both signed as the case says.
    auto signed_as_case = [&](const std::string& id, const std::string& cmd_json) {
      std::string text = R"({"id":)" + id + R"(,"cmd":)" + cmd_json + R"(,"args":{})";
      if (c.key.empty()) return text + R"(,"key":")" + page.bridge->key() + R"("})";
      if (c.key == "none") return text + "}";
      return text + R"(,"key":")" + c.key + R"("})";
    };
    page.bridge->receive(signed_as_case("1", R"("local_info")"));
    EXPECT_EQ(page.routed.size(), c.heard ? 1u : 0u) << (c.committed ? c.committed : "none");
    if (c.heard) {
      EXPECT_EQ(page.routed[0]->name(), "local_info");
    } else {
      // Nothing is ever answered to a message that was not heard, not even a refusal.
      page.bridge->receive(signed_as_case("2", "5"));
      EXPECT_EQ(page.deliveries(), std::vector<std::string>{}) << c.committed;
    }
  }
}

TEST(Bridge, AnswersEveryReadableIdOnceAndANullIdNever) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  struct Case {
    std::string text_args;  // args JSON, or "!" + a whole message (key added by the case)
    std::string id_json;
    std::string cmd_json;
    std::vector<std::string> delivered;
    bool routed;
  } cases[] = {
      {"{}", "7", "5", {R"(reject 7 "invalid call: `cmd` is not a string")"}, false},
      {"{}", R"("L1")", "null", {R"(reject "L1" "invalid call: `cmd` is not a string")"}, false},
      {R"({"body":)" + deep + "}",
       "8",
       R"("local_api")",
       {R"(reject 8 "invalid call: nested deeper than 1000 levels")"},
       false},
      {"{}", "null", "5", {}, false},
      {R"({"t":"\ud800"})", R"("\udbff")", R"("local_api")", {}, true},
      {"{}", deep, R"("local_api")", {}, false},
  };
  for (const Case& c : cases) {
    Page page;
    page.bridge->receive(page.message(c.id_json, c.cmd_json, c.text_args));
    EXPECT_EQ(page.deliveries(), c.delivered) << c.id_json.substr(0, 20);
    EXPECT_EQ(page.routed.size(), c.routed ? 1u : 0u) << c.id_json.substr(0, 20);
    if (c.routed) {
      EXPECT_EQ(page.routed[0]->args()["t"], "\uFFFD");
      page.routed[0]->resolve("1");
      EXPECT_EQ(page.deliveries(), std::vector<std::string>{"resolve \"\uFFFD\" 1"});
    }
  }
}

TEST(Bridge, CallsAnswerAndSendEventsThroughTheOneQueue) {
  Page page;
  page.bridge->receive(page.message("1", R"("cloud_stream")", R"({"onEvent":{"__channel":4}})"));
  page.bridge->receive(page.message("null", R"("opener.open_address")"));
  page.bridge->receive(page.message(R"("x")", R"("local_api")"));
  ASSERT_EQ(page.routed.size(), 3u);
  auto channel = page.routed[0]->channel(page.routed[0]->args()["onEvent"]);
  ASSERT_TRUE(channel);
  EXPECT_FALSE(page.routed[0]->channel(Json::object()));
  channel->send(R"({"type":"open"})");
  page.routed[2]->reject(Json("no"));
  page.routed[0]->resolve(R"({"status":200})");
  channel->send(R"({"type":"done"})");
  // The link script's call has a null id: its outcome goes nowhere.
  page.routed[1]->resolve("null");
  page.routed[1]->reject(Json("refused"));
  EXPECT_EQ(page.deliveries(), (std::vector<std::string>{
                                   R"(event 4 {"type":"open"})",
                                   R"(reject "x" "no")",
                                   R"(resolve 1 {"status":200})",
                                   R"(event 4 {"type":"done"})",
                               }));
  // Once the bridge is closed (the window closing), late answers are not delivered.
  page.bridge->close();
  page.routed[2]->resolve("null");
  EXPECT_EQ(page.deliveries(), std::vector<std::string>{});
}

TEST(Bridge, AnswersNoCallOfAnEarlierDocumentToTheNextOne) {
  Page page;
  page.bridge->receive(page.message("1", R"("local_api")"));
  page.bridge->receive(page.message("2", R"("cloud_stream")", R"({"onEvent":{"__channel":1}})"));
  ASSERT_EQ(page.routed.size(), 2u);
  auto channel = page.routed[1]->channel(page.routed[1]->args()["onEvent"]);
  page.routed[0]->resolve(R"({"status":200})");  // queued, not yet delivered
  // The page loads again (after its web process stopped) and numbers its calls from 1 again.
  page.bridge->document_committed("app://localhost/index.html#/d/loc_1");
  page.routed[1]->resolve("null");
  channel->send(R"({"type":"late"})");
  page.bridge->receive(page.message("1", R"("local_info")"));
  ASSERT_EQ(page.routed.size(), 3u);
  page.routed[2]->resolve(R"({"documentCount":0})");
  EXPECT_EQ(page.deliveries(), std::vector<std::string>{R"(resolve 1 {"documentCount":0})"});
}

TEST(Bridge, APageThatGoesTellsTheWorkBehindItsChannelsOnce) {
  struct Case {
    const char* name;
    std::function<void(Bridge&)> go;  // how the page goes; null: it stays
    bool released_first;              // the channel is let go of before that
    int told;
  };
  const Case cases[] = {
      {"another document commits", [](Bridge& b) { b.document_committed("app://localhost/"); },
       false, 1},
      {"its web process stops", [](Bridge& b) { b.page_gone(); }, false, 1},
      {"the window closes", [](Bridge& b) { b.close(); }, false, 1},
      {"the page stays", [](Bridge&) {}, false, 0},
      // Its stream ended and its call let go of it: nothing is kept to tell.
      {"after the channel was let go of", [](Bridge& b) { b.page_gone(); }, true, 0},
  };
  for (const Case& c : cases) {
    Page page;
    page.bridge->receive(page.message("1", R"("cloud_stream")", R"({"onEvent":{"__channel":3}})"));
    ASSERT_EQ(page.routed.size(), 1u);
    std::shared_ptr<CommandCall> call = page.routed[0];
    int told = 0;
    auto channel = call->channel(call->args()["onEvent"]);
    channel->on_receiver_gone([&told] { ++told; });
    if (c.released_first) channel.reset();
    c.go(*page.bridge);
    EXPECT_EQ(told, c.told) << c.name;
    // Later pages going tell it no more.
    page.bridge->document_committed("app://localhost/index.html");
    page.bridge->page_gone();
    EXPECT_EQ(told, c.told == 0 && !c.released_first ? 1 : c.told) << c.name;
    // A channel of a page already gone is told at once.
    int late = 0;
    call->channel(call->args()["onEvent"])->on_receiver_gone([&late] { ++late; });
    EXPECT_EQ(late, 1) << c.name;
  }
}

}  // namespace
}  // namespace qv
