// CommandCall: one call of a native command from the page, as the commands see it. The window
// shell implements it over the script bridge; tests and qv-harness implement it in memory, so
// every command runs without a window. This folder sits below everything that makes or answers
// calls and depends on util only.
//
// Thread rules: name() and args() are read on the thread that received the call. resolve(),
// reject() and channel sends may be called from any thread; an implementation hands them to its
// own delivery (the shell posts them to the main thread in one ordered queue). A call is
// answered exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace qv {

// Events from a command to the page for one call, delivered in send order. Sending may wait
// while the page is behind with this channel's events (an implementation keeps only a few of
// them on their way), until the page has taken some or the channel is closed; so a channel is
// sent on from a worker thread, never the main thread.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void send(const std::string& event_json) = 0;
  // Ends the channel: its events not yet delivered are dropped, and so is every later send; a
  // send waiting for room returns.
  virtual void close() {}
  // Runs `gone` once whoever the events are for goes for good (the page that made the call was
  // left, reloaded, or its web process stopped): on the thread that sees it go, or here and now
  // when it has gone already. Nothing sent after that reaches anyone, so work that only feeds the
  // channel stops there. A channel whose receiver never goes (in memory) never runs it. Given at
  // most once per channel.
  virtual void on_receiver_gone(std::function<void()> gone) { (void)gone; }
};

class CommandCall {
 public:
  virtual ~CommandCall() = default;
  virtual const std::string& name() const = 0;
  // The arguments object as the page wrote it (camelCase members).
  virtual const Json& args() const = 0;
  // Resolves the call with the JSON text of the result ("null" for none).
  virtual void resolve(std::string result_json) = 0;
  // Rejects the call with a JSON value (the program's own rejections are JSON strings).
  virtual void reject(Json error) = 0;
  // The channel that an argument names ({"__channel": N}); null when it names none.
  virtual std::shared_ptr<Channel> channel(const Json& argument) = 0;
};

// The number of the channel an argument names ({"__channel": N} with an integer N and no other
// member), if any. Every implementation of CommandCall::channel reads the argument with it.
std::optional<int64_t> channel_number(const Json& argument);

// What a command body gives back: the JSON text of its result, or the text it rejects with.
using CommandResult = Result<std::string>;

}  // namespace qv
