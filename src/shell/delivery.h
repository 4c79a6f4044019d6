// Delivery: the one ordered queue from native code to the page. Answers and channel events are
// queued from any thread and delivered on the main thread, in queue order, by calling
// `window.__qv.deliver(kind, id, payload)` in the page with the three passed as values; no JSON
// is ever spliced into script text. kind is "resolve", "reject" or "event".
//
// Thread rules: post() from any thread (it wakes the main loop through one GLib source);
// attach()/detach() and the delivery itself on the main thread only, since WebKit may only be
// touched there.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace qv {

class Delivery : public std::enable_shared_from_this<Delivery> {
 public:
  // `id_json` and `payload_json` are JSON texts; the page receives the values they stand for.
  void post(std::string kind, std::string id_json, std::string payload_json);

  void attach(WebKitWebView* view);
  // After detach, queued and later items are dropped (the page is gone).
  void detach();

 private:
  struct Item {
    std::string kind;
    std::string id_json;
    std::string payload_json;
  };
  static gboolean drain(gpointer self);
  void deliver(const Item& item);

  std::mutex mu_;  // guards items_ and scheduled_
  std::deque<Item> items_;
  bool scheduled_ = false;
  WebKitWebView* view_ = nullptr;  // main thread only
};

}  // namespace qv
