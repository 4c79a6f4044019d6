// The delivery queue without a window: a sink that records what the page would receive.
#include "shell/delivery.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "util/json.h"

namespace qv {
namespace {

// What reached the sink, batch by batch, with other main-loop work noted between them.
struct Recorder {
  std::vector<std::vector<DeliveryItem>> batches;
  std::vector<std::string> log;  // "batch N" or a note of other work

  Delivery::Sink sink() {
    return [this](std::vector<DeliveryItem> batch, Delivery::Delivered delivered) {
      delivered();
      log.push_back("batch " + std::to_string(batch.size()));
      batches.push_back(std::move(batch));
    };
  }
  std::vector<DeliveryItem> items() const {
    std::vector<DeliveryItem> all;
    for (const auto& b : batches) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

// Runs the default main context until nothing is ready.
void run_main_loop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(Delivery, KeepsAnswersAndEventsInPostOrderAcrossThreads) {
  auto delivery = std::make_shared<Delivery>();
  Recorder page;
  delivery->attach(page.sink());
  // Each thread posts an event, the call's answer, then a late event: one channel's order must
  // hold whatever the interleaving between threads.
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&delivery, t] {
      for (int i = 0; i < 50; ++i) {
        std::string n = std::to_string(t * 100 + i);
        delivery->post("event", n, R"({"step":1})");
        delivery->post("resolve", n, "null");
        delivery->post("event", n, R"({"step":2})");
      }
    });
  }
  for (auto& t : threads) t.join();
  run_main_loop();

  std::vector<DeliveryItem> items = page.items();
  ASSERT_EQ(items.size(), 8u * 50u * 3u);
  std::map<std::string, std::vector<std::string>> per_id;
  for (const auto& item : items) per_id[item.id_json].push_back(item.kind + item.payload_json);
  ASSERT_EQ(per_id.size(), 400u);
  for (const auto& [id, seen] : per_id) {
    EXPECT_EQ(seen,
              (std::vector<std::string>{R"(event{"step":1})", "resolvenull", R"(event{"step":2})"}))
        << id;
  }
}

TEST(Delivery, DeliversInBoundedBatchesWithOtherWorkBetween) {
  struct Case {
    std::size_t items;
    std::size_t payload_bytes;
    std::vector<std::size_t> batches;
  } cases[] = {
      {1, 10, {1}},
      {Delivery::kBatchItems, 10, {Delivery::kBatchItems}},
      {Delivery::kBatchItems * 2 + 1, 10, {Delivery::kBatchItems, Delivery::kBatchItems, 1}},
      // Big payloads cut the batch by size; one item bigger than the bound still goes alone.
      {5, Delivery::kBatchBytes / 2, {2, 2, 1}},
      {2, Delivery::kBatchBytes * 2, {1, 1}},
  };
  for (const Case& c : cases) {
    auto delivery = std::make_shared<Delivery>();
    Recorder page;
    delivery->attach(page.sink());
    for (std::size_t i = 0; i < c.items; ++i) {
      delivery->post("resolve", std::to_string(i), std::string(c.payload_bytes, ' '));
    }
    // Drawing ranks below default-priority events but above idle work: it must get its turn
    // between two batches.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE + 20,
        [](gpointer p) {
          static_cast<Recorder*>(p)->log.push_back("draw");
          return G_SOURCE_REMOVE;
        },
        &page, nullptr);
    run_main_loop();

    std::vector<std::size_t> sizes;
    for (const auto& b : page.batches) sizes.push_back(b.size());
    EXPECT_EQ(sizes, c.batches) << c.items;
    ASSERT_GE(page.log.size(), 2u);
    EXPECT_EQ(page.log[1], "draw") << c.items;
    std::vector<DeliveryItem> items = page.items();
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id_json, std::to_string(i));
  }
}

TEST(Delivery, RepairsTextThatIsNotUtf8) {
  auto delivery = std::make_shared<Delivery>();
  Recorder page;
  delivery->attach(page.sink());
  delivery->post("resolve", "\"a\xFF\"", "\"\xC3\"");
  delivery->post("event", "3", "\"ok \xE2\x82\xAC\"");
  run_main_loop();
  std::vector<DeliveryItem> items = page.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id_json, "\"a\uFFFD\"");
  EXPECT_EQ(items[0].payload_json, "\"\uFFFD\"");
  EXPECT_EQ(items[1].payload_json, "\"ok \u20AC\"");
}

TEST(Delivery, ADetachedPageGetsNothingQueuedOrLater) {
  auto delivery = std::make_shared<Delivery>();
  Recorder page;
  delivery->attach(page.sink());
  for (int i = 0; i < 100; ++i) delivery->post("resolve", std::to_string(i), "null");
  // One batch reaches the page, then it goes away with the rest still queued.
  g_main_context_iteration(nullptr, FALSE);
  ASSERT_EQ(page.items().size(), Delivery::kBatchItems);
  delivery->detach();
  delivery->post("resolve", "late", "null");
  run_main_loop();
  EXPECT_EQ(page.items().size(), Delivery::kBatchItems);
}

// A page that runs each batch only when the test says so.
struct SlowPage {
  std::vector<DeliveryItem> received;
  std::vector<Delivery::Delivered> unrun;  // batches received, not yet run

  Delivery::Sink sink() {
    return [this](std::vector<DeliveryItem> batch, Delivery::Delivered delivered) {
      received.insert(received.end(), batch.begin(), batch.end());
      unrun.push_back(std::move(delivered));
    };
  }
  void run_all() {
    for (auto& delivered : unrun) delivered();
    unrun.clear();
  }
};

// Runs the main loop until `reached` holds; false when it does not within a generous time.
template <class Reached>
bool run_main_loop_until(Reached reached) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

TEST(Delivery, AChannelWaitsForAPageThatIsBehindAndAClosedOneGetsNothingMore) {
  auto delivery = std::make_shared<Delivery>();
  SlowPage page;
  delivery->attach(page.sink());
  constexpr int kEvents = 40;
  std::atomic<int> posted{0};
  std::thread relay([&] {
    for (int i = 0; i < kEvents; ++i) {
      delivery->post_event("5", "{\"n\":" + std::to_string(i) + "}");
      ++posted;
    }
  });
  // The page runs nothing: no more than the bound reach it, however fast the relay sends.
  ASSERT_TRUE(run_main_loop_until([&] { return page.received.size() == Delivery::kChannelItems; }));
  run_main_loop();
  EXPECT_EQ(page.received.size(), Delivery::kChannelItems);
  EXPECT_LE(posted.load(), static_cast<int>(Delivery::kChannelItems));

  // Once the page has run them, the next ones come.
  page.run_all();
  ASSERT_TRUE(
      run_main_loop_until([&] { return page.received.size() == 2 * Delivery::kChannelItems; }));
  run_main_loop();
  EXPECT_EQ(page.received.size(), 2 * Delivery::kChannelItems);

  // Closing the channel frees the waiting relay; nothing of the channel reaches the page after.
  delivery->close_channel("5");
  relay.join();
  EXPECT_EQ(posted.load(), kEvents);
  page.run_all();
  run_main_loop();
  EXPECT_EQ(page.received.size(), 2 * Delivery::kChannelItems);
  for (std::size_t i = 0; i < page.received.size(); ++i) {
    EXPECT_EQ(page.received[i].payload_json, "{\"n\":" + std::to_string(i) + "}");
  }
  // Answers are never held back.
  delivery->post("resolve", "1", "null");
  run_main_loop();
  EXPECT_EQ(page.received.back().kind, "resolve");
}

TEST(Delivery, ABoundedChannelIsFreedWhenThePageGoes) {
  auto delivery = std::make_shared<Delivery>();
  SlowPage page;
  delivery->attach(page.sink());
  std::atomic<bool> done{false};
  std::thread relay([&] {
    for (std::size_t i = 0; i <= Delivery::kChannelItems; ++i) {
      delivery->post_event("9", "{}");
    }
    done = true;
  });
  ASSERT_TRUE(run_main_loop_until([&] { return page.received.size() == Delivery::kChannelItems; }));
  delivery->detach();
  relay.join();
  EXPECT_TRUE(done);
}

// The page's side of a script call as WebKit treats its arguments: read during the call (walked
// with g_variant_iter_loop, as WebKit walks them, which makes the value serialise itself) and no
// reference of its own kept.
struct ReadingPage {
  std::size_t run = 0;
  bool floating_seen = false;
  std::vector<std::string> first_batch;  // its texts, as the page's script reads them

  PageCall call() {
    return [this](GVariant* arguments, Delivery::Delivered delivered) {
      floating_seen = floating_seen || g_variant_is_floating(arguments);
      GVariantIter iter;
      g_variant_iter_init(&iter, arguments);
      const char* key = nullptr;
      GVariant* value = nullptr;
      while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
        if (std::string_view(key) != "batch" || run > 0) continue;
        std::optional<Json> texts = parse_json(g_variant_get_string(value, nullptr));
        if (texts && texts->is_array()) {
          for (const Json& text : *texts) first_batch.push_back(text.get<std::string>());
        }
      }
      ++run;
      delivered();
    };
  }
};

// What the process holds of its heap now: the main arena's chunks in use and the mapped ones.
std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(Delivery, APageSinkGivesBackEveryBatchOnceThePageHasRunIt) {
  auto delivery = std::make_shared<Delivery>();
  ReadingPage page;
  delivery->attach(script_sink(page.call()));
  // One answer of about a batch's bound per batch; the first one warms the heap up.
  const std::string payload = "\"" + std::string(Delivery::kBatchBytes - 64, 'x') + "\"";
  delivery->post("resolve", "\"first\"", payload);
  run_main_loop();
  ASSERT_EQ(page.run, 1u);
  EXPECT_EQ(page.first_batch, (std::vector<std::string>{"resolve", "\"first\"", payload}));

  constexpr std::size_t kBatches = 64;
  const std::size_t before = heap_in_use();
  for (std::size_t i = 0; i < kBatches; ++i) {
    delivery->post("resolve", std::to_string(i), payload);
    run_main_loop();
  }
  const std::size_t after = heap_in_use();
  EXPECT_EQ(page.run, kBatches + 1);
  EXPECT_FALSE(page.floating_seen) << "a floating value handed to the page is never freed";
  // 64 MiB passed through; what stays is not a batch's worth.
  EXPECT_LT(after, before + Delivery::kBatchBytes / 2)
      << "kept " << (after - before) << " bytes after " << kBatches << " batches";
}

}  // namespace
}  // namespace qv
