// Bridge: the page's calls of native commands. The page posts the JSON text {id, cmd, args, key}
// to `window.webkit.messageHandlers.qv`; each message becomes a CommandCall whose answer and
// channel events go back through the Delivery queue (see BRIDGE.md for the page's side).
//
// Only the top-level page of the app may call. A message is taken only while the view's
// committed document is under app://localhost/, and only when it carries the bridge's key: a
// random text made for each bridge that a user script injected into the top frame alone holds
// (as `window.__qvKey`). The message handler is reachable from every frame; frames of other
// origins (a sandboxed frame's origin is "null") cannot read the top frame's globals. Messages
// that fail either check are ignored without an answer. Arguments are never logged.
//
// Thread rules: constructed, fed and destroyed on the main thread; the calls it makes may be
// answered from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "call/command_call.h"
#include "call/command_message.h"
#include "shell/delivery.h"
#include "shell/glib_handles.h"

namespace qv {

// A call made over the bridge. A call whose id is null expects no answer (the link script's).
class BridgeCall : public CommandCall {
 public:
  BridgeCall(CommandMessage message, std::shared_ptr<Delivery> delivery)
      : message_(std::move(message)), delivery_(std::move(delivery)) {}
  const std::string& name() const override { return message_.cmd; }
  const Json& args() const override { return message_.args; }
  void resolve(std::string result_json) override;
  void reject(Json error) override;
  std::shared_ptr<Channel> channel(const Json& argument) override;

 private:
  CommandMessage message_;
  std::shared_ptr<Delivery> delivery_;
};

class Bridge {
 public:
  using Route = std::function<void(std::shared_ptr<CommandCall>)>;

  // Registers the "qv" handler and the key script in `content`; answers go to `sink`.
  Bridge(WebKitUserContentManager* content, Route route, Delivery::Sink sink);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Called when a document commits in the view; decides whether its messages are taken. Calls of
  // earlier documents are no longer answered, and their channels' receiver is gone.
  void document_committed(const char* uri);
  // Called when the page's web process stops: the page is gone before any other commits, and so
  // is the receiver of its channels.
  void page_gone();
  // No more calls are taken and no more answers delivered.
  void close();

  // One message's text as the handler received it: routed, refused under its id, or ignored.
  void receive(std::string_view text);
  // The key the top frame's messages carry.
  const std::string& key() const { return key_; }

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;
  UserScriptPtr key_script_;
  gulong handler_id_ = 0;
  Route route_;
  Delivery::Sink sink_;
  std::string key_;
  std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
  bool trusted_ = false;
  bool closed_ = false;
};

}  // namespace qv
