#include "shell/delivery.h"

#include "util/text.h"

namespace qv {
namespace {

constexpr const char kDeliverScript[] =
    "const qv = window.__qv;\n"
    "if (qv && typeof qv.deliver === 'function') {\n"
    "  qv.deliver(kind, JSON.parse(id), JSON.parse(payload));\n"
    "}\n";

}  // namespace

void Delivery::post(std::string kind, std::string id_json, std::string payload_json) {
  std::lock_guard lock(mu_);
  items_.push_back(Item{std::move(kind), std::move(id_json), std::move(payload_json)});
  if (scheduled_) return;
  scheduled_ = true;
  // The source holds its own reference, released on the main thread when it is done.
  auto* self = new std::shared_ptr<Delivery>(shared_from_this());
  g_idle_add_full(G_PRIORITY_DEFAULT, &Delivery::drain, self,
                  [](gpointer p) { delete static_cast<std::shared_ptr<Delivery>*>(p); });
}

gboolean Delivery::drain(gpointer p) {
  Delivery& self = **static_cast<std::shared_ptr<Delivery>*>(p);
  std::deque<Item> items;
  {
    std::lock_guard lock(self.mu_);
    items.swap(self.items_);
    self.scheduled_ = false;
  }
  for (const Item& item : items) self.deliver(item);
  return G_SOURCE_REMOVE;
}

void Delivery::deliver(const Item& item) {
  if (!view_) return;
  // GVariant strings must be UTF-8; a command's text that is not is repaired, never dropped.
  auto text = [](const std::string& s) {
    return g_variant_new_string(is_valid_utf8(s) ? s.c_str() : to_valid_utf8(s).c_str());
  };
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "kind", g_variant_new_string(item.kind.c_str()));
  g_variant_builder_add(&args, "{sv}", "id", text(item.id_json));
  g_variant_builder_add(&args, "{sv}", "payload", text(item.payload_json));
  webkit_web_view_call_async_javascript_function(view_, kDeliverScript, -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

void Delivery::attach(WebKitWebView* view) { view_ = view; }

void Delivery::detach() {
  view_ = nullptr;
  std::lock_guard lock(mu_);
  items_.clear();
}

}  // namespace qv
