// Bridge: the page's calls of native commands. The page posts the JSON text {id, cmd, args} to
// `window.webkit.messageHandlers.qv`; each message becomes a CommandCall whose answer and
// channel events go back through the Delivery queue (see BRIDGE.md for the page's side).
//
// Only the app's own page may call: a message is taken only while the view's committed document
// is under app://localhost/; others are ignored without an answer. Arguments are never logged.
//
// Thread rules: constructed, fed and destroyed on the main thread; the calls it makes may be
// answered from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/command_call.h"
#include "shell/delivery.h"

namespace qv {

// One parsed page message.
struct BridgeMessage {
  std::string id_json;  // the page's id, as JSON text ("null" when absent)
  std::string cmd;
  Json args;
};

// Parses a message's text; none when it is not an object with a text `cmd`.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// A call made over the bridge. A call whose id is null expects no answer (the link script's).
class BridgeCall : public CommandCall {
 public:
  BridgeCall(BridgeMessage message, std::shared_ptr<Delivery> delivery)
      : message_(std::move(message)), delivery_(std::move(delivery)) {}
  const std::string& name() const override { return message_.cmd; }
  const Json& args() const override { return message_.args; }
  void resolve(std::string result_json) override;
  void reject(Json error) override;
  std::shared_ptr<Channel> channel(const Json& argument) override;

 private:
  BridgeMessage message_;
  std::shared_ptr<Delivery> delivery_;
};

class Bridge {
 public:
  using Route = std::function<void(std::shared_ptr<CommandCall>)>;

  Bridge(WebKitWebView* view, WebKitUserContentManager* content, Route route);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Called when a document commits in the view; decides whether its messages are taken.
  void document_committed(const char* uri);
  // No more calls are taken and no more answers delivered.
  void close();

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;
  gulong handler_id_ = 0;
  Route route_;
  std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
  bool trusted_ = false;
  bool closed_ = false;
};

}  // namespace qv
