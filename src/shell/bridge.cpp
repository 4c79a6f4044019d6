#include "shell/bridge.h"

#include "lib/memory_call.h"
#include "shell/gobject_ptr.h"
#include "shell/page_rules.h"

namespace qv {
namespace {

constexpr const char kHandlerName[] = "qv";

class BridgeChannel : public Channel {
 public:
  BridgeChannel(int64_t number, std::shared_ptr<Delivery> delivery)
      : number_(std::to_string(number)), delivery_(std::move(delivery)) {}
  void send(const std::string& event_json) override {
    delivery_->post("event", number_, event_json);
  }

 private:
  std::string number_;
  std::shared_ptr<Delivery> delivery_;
};

}  // namespace

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  std::optional<Json> value = parse_json(text);
  if (!value || !value->is_object()) return std::nullopt;
  auto cmd = value->find("cmd");
  if (cmd == value->end() || !cmd->is_string()) return std::nullopt;
  BridgeMessage message;
  message.cmd = cmd->get<std::string>();
  message.id_json = dump_json(value->value("id", Json()));
  message.args = value->value("args", Json::object());
  return message;
}

void BridgeCall::resolve(std::string result_json) {
  if (message_.id_json != "null")
    delivery_->post("resolve", message_.id_json, std::move(result_json));
}

void BridgeCall::reject(Json error) {
  if (message_.id_json != "null") delivery_->post("reject", message_.id_json, dump_json(error));
}

std::shared_ptr<Channel> BridgeCall::channel(const Json& argument) {
  std::optional<int64_t> number = channel_number(argument);
  if (!number) return nullptr;
  return std::make_shared<BridgeChannel>(*number, delivery_);
}

Bridge::Bridge(WebKitWebView* view, WebKitUserContentManager* content, Route route)
    : content_(content), route_(std::move(route)) {
  delivery_->attach(view);
  webkit_user_content_manager_register_script_message_handler(content_, kHandlerName);
  handler_id_ = g_signal_connect(content_, "script-message-received::qv",
                                 G_CALLBACK(&Bridge::on_message), this);
}

Bridge::~Bridge() {
  close();
  g_signal_handler_disconnect(content_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(content_, kHandlerName);
}

void Bridge::document_committed(const char* uri) { trusted_ = uri && is_app_page(uri); }

void Bridge::close() {
  closed_ = true;
  delivery_->detach();
}

void Bridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer p) {
  Bridge& self = *static_cast<Bridge*>(p);
  if (self.closed_ || !self.trusted_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  std::optional<BridgeMessage> message = parse_bridge_message(text.get());
  if (!message) return;
  self.route_(std::make_shared<BridgeCall>(std::move(*message), self.delivery_));
}

}  // namespace qv
