#include "shell/bridge.h"

#include <cstdio>

#include "shell/glib_handles.h"
#include "shell/page_rules.h"
#include "util/ids.h"

namespace qv {
namespace {

constexpr const char kHandlerName[] = "qv";

class BridgeChannel : public Channel {
 public:
  BridgeChannel(int64_t number, std::shared_ptr<Delivery> delivery)
      : number_(std::to_string(number)), delivery_(std::move(delivery)) {}
  ~BridgeChannel() override {
    if (gone_ != 0) delivery_->forget_gone(gone_);
  }
  void send(const std::string& event_json) override { delivery_->post_event(number_, event_json); }
  void close() override { delivery_->close_channel(number_); }
  void on_receiver_gone(std::function<void()> gone) override {
    gone_ = delivery_->when_gone(std::move(gone));
  }

 private:
  std::string number_;
  std::shared_ptr<Delivery> delivery_;
  std::uint64_t gone_ = 0;  // the page's when_gone number, while it may still run
};

// The key is our own hex text, never outside input, so it may stand in script text.
std::string key_script(const std::string& key) {
  return "Object.defineProperty(window, '__qvKey', {value: '" + key + "'});";
}

}  // namespace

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

Bridge::Bridge(WebKitUserContentManager* content, Route route, Delivery::Sink sink)
    : content_(content), route_(std::move(route)), sink_(std::move(sink)), key_(new_id("")) {
  delivery_->attach(sink_);
  key_script_.reset(
      webkit_user_script_new(key_script(key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_, key_script_.get());
  webkit_user_content_manager_register_script_message_handler(content_, kHandlerName);
  handler_id_ = g_signal_connect(content_, "script-message-received::qv",
                                 G_CALLBACK(&Bridge::on_message), this);
}

Bridge::~Bridge() {
  close();
  g_signal_handler_disconnect(content_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(content_, kHandlerName);
  webkit_user_content_manager_remove_script(content_, key_script_.get());
}

void Bridge::document_committed(const char* uri) {
  trusted_ = uri && is_app_page(uri);
  // The answers and events of the calls and channels of the document that went are not for this
  // one (a page loaded again numbers its calls and channels from the start again): they go with
  // its queue, and its channels' bounds with them.
  page_gone();
}

void Bridge::page_gone() {
  if (closed_) return;
  delivery_->detach();
  delivery_ = std::make_shared<Delivery>();
  delivery_->attach(sink_);
}

void Bridge::close() {
  closed_ = true;
  delivery_->detach();
}

void Bridge::receive(std::string_view text) {
  if (closed_ || !trusted_) return;
  std::optional<CommandMessage> message = read_command_message(text);
  if (!message) {
    std::fputs("[docs-desktop] bridge: a message without a readable id was dropped\n", stderr);
    return;
  }
  if (message->key != key_) return;
  if (message->refusal) {
    if (message->id_json != "null")
      delivery_->post("reject", message->id_json, dump_json(Json(*message->refusal)));
    return;
  }
  route_(std::make_shared<BridgeCall>(std::move(*message), delivery_));
}

void Bridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer p) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  static_cast<Bridge*>(p)->receive(text.get());
}

}  // namespace qv
