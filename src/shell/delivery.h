// Delivery: the one ordered queue from native code to the page. Answers and channel events are
// queued from any thread and delivered on the main thread, in queue order, to a sink; the page's
// sink calls `window.__qv.deliver(kind, id, payload)` in the page with the three passed as
// values, so no JSON is ever spliced into script text. kind is "resolve", "reject" or "event".
//
// The queue is drained in batches of at most kBatchItems items (and about kBatchBytes bytes):
// one batch per main-loop turn, the next one only once input and drawing have had their turn,
// so a burst of answers never stalls the window.
//
// Thread rules: post() from any thread (it wakes the main loop through one GLib source);
// attach()/detach() and the sink on the main thread only, since WebKit may only be touched there.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

// One outcome for the page. `id_json` and `payload_json` are JSON texts; the page receives the
// values they stand for.
struct DeliveryItem {
  std::string kind;
  std::string id_json;
  std::string payload_json;
};

class Delivery : public std::enable_shared_from_this<Delivery> {
 public:
  // Receives one batch, in queue order, on the main thread. The texts are valid UTF-8: a
  // command's text that is not is repaired (U+FFFD), never dropped.
  using Sink = std::function<void(std::vector<DeliveryItem> batch)>;

  static constexpr std::size_t kBatchItems = 64;
  static constexpr std::size_t kBatchBytes = 1 << 20;

  void post(std::string kind, std::string id_json, std::string payload_json);

  void attach(Sink sink);
  // After detach, queued and later items are dropped (the page is gone).
  void detach();

 private:
  static gboolean drain(gpointer self);
  // Schedules a drain unless one is pending; mu_ held.
  void schedule(int priority);

  std::mutex mu_;  // guards items_ and scheduled_
  std::deque<DeliveryItem> items_;
  bool scheduled_ = false;
  Sink sink_;  // main thread only
};

// The sink of `view`'s page: each batch is one call of a script function in the page, which
// calls `window.__qv.deliver` once per item (looked up for each, so a handler the page swaps in
// takes the next item). An item whose handler throws does not hold back the others.
Delivery::Sink page_sink(WebKitWebView* view);

}  // namespace qv
