// Delivery: the one ordered queue from native code to the page. Answers and channel events are
// queued from any thread and delivered on the main thread, in queue order, to a sink; the page's
// sink calls `window.__qv.deliver(kind, id, payload)` in the page with the three passed as
// values, so no JSON is ever spliced into script text. kind is "resolve", "reject" or "event".
//
// The queue is drained in batches of at most kBatchItems items (and about kBatchBytes bytes):
// one batch per main-loop turn, the next one only once input and drawing have had their turn,
// so a burst of answers never stalls the window.
//
// A channel's events are bounded: at most kChannelItems of them, or about kChannelBytes, are on
// their way to the page at once (queued, or handed to the page and not yet run there); a further
// post_event() waits for the page. A closed channel's queued events are dropped, and so is every
// later one. A delivery serves one page: the bridge starts a new one for each page committed,
// so what the calls and channels of a page that went still send is dropped, and the work that
// feeds its channels is told (when_gone) so that it stops.
//
// Thread rules: post(), post_event() and close_channel() from any thread (they wake the main loop
// through one GLib source); post_event() may wait, so never on the main thread; attach()/detach(),
// the sink and its `delivered` callback on the main thread only, since WebKit may only be touched
// there.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/mutex.h"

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
  // Called once the page has run a batch (or will never run it).
  using Delivered = std::function<void()>;
  // Receives one batch, in queue order, on the main thread, and calls `delivered` once the page
  // has run it. The texts are valid UTF-8: a command's text that is not is repaired (U+FFFD),
  // never dropped.
  using Sink = std::function<void(std::vector<DeliveryItem> batch, Delivered delivered)>;

  static constexpr std::size_t kBatchItems = 64;
  static constexpr std::size_t kBatchBytes = 1 << 20;
  static constexpr std::size_t kChannelItems = 8;
  static constexpr std::size_t kChannelBytes = 256 * 1024;

  // Queues an answer (or an event) without waiting.
  void post(std::string kind, std::string id_json, std::string payload_json);
  // Queues an event of `channel` (its number's JSON text), first waiting while the channel is at
  // its bound, until the page has run some of its events; dropped when the channel is closed or
  // the page gone.
  void post_event(const std::string& channel, std::string payload_json);
  // Drops `channel`'s queued events and every later one, and wakes a post_event() waiting on it.
  void close_channel(const std::string& channel);

  // Runs `gone` when the page goes (at detach, on the main thread, no lock of the delivery held),
  // or at once when it has gone already. Answers the number that forget_gone() takes (0 when it
  // ran at once).
  std::uint64_t when_gone(std::function<void()> gone);
  // The `gone` of when_gone()'s `number` is not run: what it would stop has ended by itself.
  void forget_gone(std::uint64_t number);

  void attach(Sink sink);
  // After detach, queued and later items are dropped (the page is gone), and the when_gone()
  // callbacks run.
  void detach();

 private:
  static gboolean drain(gpointer self);
  // Schedules a drain unless one is pending.
  void schedule(int priority) REQUIRES(mu_);
  // A channel's events on their way to the page.
  struct Flow {
    std::size_t items = 0;
    std::size_t bytes = 0;
    bool closed = false;
  };
  // Counts one event of `channel` of `bytes` as no longer on its way.
  void settle(const std::string& channel, std::size_t bytes) REQUIRES(mu_);
  // Drops the queued events of `channel`, or of every channel when none is given.
  void drop_events(const std::string* channel) REQUIRES(mu_);

  Mutex mu_;
  CondVar room_;  // with mu_: a channel's flow went down, was closed, or the page went
  std::deque<DeliveryItem> items_ GUARDED_BY(mu_);
  bool scheduled_ GUARDED_BY(mu_) = false;
  std::map<std::string, Flow> flows_ GUARDED_BY(mu_);  // by channel, for events of post_event()
  bool gone_ GUARDED_BY(mu_) = false;                  // detached: the page will take nothing more
  std::map<std::uint64_t, std::function<void()>> on_gone_ GUARDED_BY(mu_);  // run at detach
  std::uint64_t next_gone_ GUARDED_BY(mu_) = 1;
  Sink sink_;  // main thread only
};

// How a sink hands one batch to the page: `arguments` ({"batch": the JSON array of texts, three
// per item}) is lent for the call only, and stays the sink's, which gives it back as soon as the
// call returns; `delivered` once the page has run the batch (or will never run it).
using PageCall = std::function<void(GVariant* arguments, Delivery::Delivered delivered)>;

// The sink that hands each batch to `call` as the value above: what page_sink does, apart from
// the web view.
Delivery::Sink script_sink(PageCall call);

// The sink of `view`'s page: each batch is one call of a script function in the page, which
// calls `window.__qv.deliver` once per item (looked up for each, so a handler the page swaps in
// takes the next item). An item whose handler throws does not hold back the others.
Delivery::Sink page_sink(WebKitWebView* view);

}  // namespace qv
