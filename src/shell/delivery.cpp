#include "shell/delivery.h"

#include "shell/glib_handles.h"
#include "util/json.h"
#include "util/text.h"

namespace qv {
namespace {

constexpr const char kDeliverScript[] =
    "const items = JSON.parse(batch);\n"
    "for (let i = 0; i < items.length; i += 3) {\n"
    "  const qv = window.__qv;\n"
    "  if (!qv || typeof qv.deliver !== 'function') continue;\n"
    "  try {\n"
    "    qv.deliver(items[i], JSON.parse(items[i + 1]), JSON.parse(items[i + 2]));\n"
    "  } catch (error) {\n"
    "    setTimeout(() => { throw error; });\n"
    "  }\n"
    "}\n";

void repair_utf8(std::string& text) {
  if (!is_valid_utf8(text)) text = to_valid_utf8(text);
}

}  // namespace

void Delivery::post(std::string kind, std::string id_json, std::string payload_json) {
  MutexLock lock(mu_);
  items_.push_back(DeliveryItem{std::move(kind), std::move(id_json), std::move(payload_json)});
  // The first batch goes out as soon as the main loop is free of events of its own rank.
  schedule(G_PRIORITY_DEFAULT);
}

void Delivery::post_event(const std::string& channel, std::string payload_json) {
  MutexLock lock(mu_);
  auto has_room = [&]() REQUIRES(mu_) {
    if (gone_) return true;
    const Flow& flow = flows_[channel];
    return flow.closed || (flow.items < kChannelItems && flow.bytes < kChannelBytes);
  };
  while (!has_room()) room_.wait(mu_);
  if (gone_) return;
  Flow& flow = flows_[channel];
  if (flow.closed) return;
  ++flow.items;
  flow.bytes += payload_json.size();
  items_.push_back(DeliveryItem{"event", channel, std::move(payload_json)});
  schedule(G_PRIORITY_DEFAULT);
}

void Delivery::close_channel(const std::string& channel) {
  {
    MutexLock lock(mu_);
    flows_[channel].closed = true;
    drop_events(&channel);
  }
  room_.notify_all();
}

void Delivery::drop_events(const std::string* channel) {
  std::erase_if(items_, [&](const DeliveryItem& item) REQUIRES(mu_) {
    if (item.kind != "event" || (channel && item.id_json != *channel)) return false;
    settle(item.id_json, item.payload_json.size());
    return true;
  });
}

void Delivery::settle(const std::string& channel, std::size_t bytes) {
  auto it = flows_.find(channel);
  if (it == flows_.end() || it->second.items == 0) return;  // posted without a bound
  Flow& flow = it->second;
  --flow.items;
  flow.bytes -= std::min(flow.bytes, bytes);
  if (flow.items == 0 && !flow.closed) flows_.erase(it);
}

void Delivery::schedule(int priority) {
  if (scheduled_) return;
  scheduled_ = true;
  // The source holds its own reference, released on the main thread when it is done.
  auto* self = new std::shared_ptr<Delivery>(shared_from_this());
  g_idle_add_full(priority, &Delivery::drain, self,
                  [](gpointer p) { delete static_cast<std::shared_ptr<Delivery>*>(p); });
}

gboolean Delivery::drain(gpointer p) {
  const std::shared_ptr<Delivery>& shared = *static_cast<std::shared_ptr<Delivery>*>(p);
  Delivery& self = *shared;
  std::vector<DeliveryItem> batch;
  // What the batch counts against its channels' bounds, released once the page has run it.
  auto counted = std::make_shared<std::vector<std::pair<std::string, std::size_t>>>();
  {
    MutexLock lock(self.mu_);
    self.scheduled_ = false;
    std::size_t bytes = 0;
    while (!self.items_.empty() && batch.size() < kBatchItems && bytes < kBatchBytes) {
      DeliveryItem& item = self.items_.front();
      bytes += item.id_json.size() + item.payload_json.size();
      if (item.kind == "event") counted->emplace_back(item.id_json, item.payload_json.size());
      batch.push_back(std::move(item));
      self.items_.pop_front();
    }
    // The rest waits until input and drawing, which rank below the first batch, have run.
    if (!self.items_.empty()) self.schedule(G_PRIORITY_DEFAULT_IDLE);
  }
  std::weak_ptr<Delivery> weak = shared;
  Delivered delivered = [weak, counted] {
    std::shared_ptr<Delivery> alive = weak.lock();
    if (!alive) return;
    {
      MutexLock lock(alive->mu_);
      for (const auto& [channel, size] : *counted) alive->settle(channel, size);
    }
    alive->room_.notify_all();
  };
  if (!self.sink_) {
    delivered();  // no page to take it: the batch is dropped
    return G_SOURCE_REMOVE;
  }
  for (DeliveryItem& item : batch) {
    repair_utf8(item.id_json);
    repair_utf8(item.payload_json);
  }
  self.sink_(std::move(batch), std::move(delivered));
  return G_SOURCE_REMOVE;
}

void Delivery::attach(Sink sink) {
  sink_ = std::move(sink);
  MutexLock lock(mu_);
  gone_ = false;
}

std::uint64_t Delivery::when_gone(std::function<void()> gone) {
  {
    MutexLock lock(mu_);
    if (!gone_) {
      const std::uint64_t number = next_gone_++;
      on_gone_.emplace(number, std::move(gone));
      return number;
    }
  }
  gone();
  return 0;
}

void Delivery::forget_gone(std::uint64_t number) {
  MutexLock lock(mu_);
  on_gone_.erase(number);
}

void Delivery::detach() {
  sink_ = nullptr;
  std::map<std::uint64_t, std::function<void()>> on_gone;
  {
    MutexLock lock(mu_);
    items_.clear();
    flows_.clear();
    gone_ = true;
    on_gone.swap(on_gone_);
  }
  room_.notify_all();
  // Without the lock: what they stop may close its channel here.
  for (auto& [number, gone] : on_gone) gone();
}

Delivery::Sink script_sink(PageCall call) {
  return [call = std::move(call)](std::vector<DeliveryItem> batch, Delivery::Delivered delivered) {
    // The batch travels as one value: a JSON array of texts, three per item.
    Json texts = Json::array();
    for (DeliveryItem& item : batch) {
      texts.push_back(std::move(item.kind));
      texts.push_back(std::move(item.id_json));
      texts.push_back(std::move(item.payload_json));
    }
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "batch", g_variant_new_string(dump_json(texts).c_str()));
    // Ours, not floating: the call only reads it, so it goes when this does, whatever the size
    // of the batch. A floating value handed over would hold every batch's bytes for good.
    GVariantPtr arguments(g_variant_ref_sink(g_variant_builder_end(&args)));
    call(arguments.get(), std::move(delivered));
  };
}

Delivery::Sink page_sink(WebKitWebView* view) {
  return script_sink([view](GVariant* arguments, Delivery::Delivered delivered) {
    // The callback comes once the page has run the batch, or with an error when it never will.
    auto* done = new Delivery::Delivered(std::move(delivered));
    webkit_web_view_call_async_javascript_function(
        view, kDeliverScript, -1, arguments, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Delivery::Delivered> done(static_cast<Delivery::Delivered*>(data));
          GError* raw = nullptr;
          GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &raw));
          GErrorPtr error(raw);
          (*done)();
        },
        done);
  });
}

}  // namespace qv
