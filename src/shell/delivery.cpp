#include "shell/delivery.h"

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
  std::lock_guard lock(mu_);
  items_.push_back(DeliveryItem{std::move(kind), std::move(id_json), std::move(payload_json)});
  // The first batch goes out as soon as the main loop is free of events of its own rank.
  schedule(G_PRIORITY_DEFAULT);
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
  Delivery& self = **static_cast<std::shared_ptr<Delivery>*>(p);
  std::vector<DeliveryItem> batch;
  {
    std::lock_guard lock(self.mu_);
    self.scheduled_ = false;
    std::size_t bytes = 0;
    while (!self.items_.empty() && batch.size() < kBatchItems && bytes < kBatchBytes) {
      DeliveryItem& item = self.items_.front();
      bytes += item.id_json.size() + item.payload_json.size();
      batch.push_back(std::move(item));
      self.items_.pop_front();
    }
    // The rest waits until input and drawing, which rank below the first batch, have run.
    if (!self.items_.empty()) self.schedule(G_PRIORITY_DEFAULT_IDLE);
  }
  if (!self.sink_) return G_SOURCE_REMOVE;
  for (DeliveryItem& item : batch) {
    repair_utf8(item.id_json);
    repair_utf8(item.payload_json);
  }
  self.sink_(std::move(batch));
  return G_SOURCE_REMOVE;
}

void Delivery::attach(Sink sink) { sink_ = std::move(sink); }

void Delivery::detach() {
  sink_ = nullptr;
  std::lock_guard lock(mu_);
  items_.clear();
}

Delivery::Sink page_sink(WebKitWebView* view) {
  return [view](std::vector<DeliveryItem> batch) {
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
    webkit_web_view_call_async_javascript_function(view, kDeliverScript, -1,
                                                   g_variant_builder_end(&args), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  };
}

}  // namespace qv
