// The relay of the assistant's streamed answers: `start_stream` makes the streaming request on
// the page's behalf; when the service answers with an event stream, a relay task pushes the body
// to the page as it arrives ({"type":"chunk","data":…}, then {"type":"end"} or
// {"type":"error","message":…}), cut only between whole UTF-8 characters. Streams are
// registered by the page's stream id before their call runs, so that `abort_stream` stops them
// whenever it comes: before the request, during a token refresh, while waiting for the answer,
// or while relaying. The relay sends at the page's pace: its channel waits while the page is
// behind, so a fast service cannot fill the memory.
//
// Thread rules: register_stream runs where the call is dispatched (the main thread), before the
// call's worker starts; start_stream runs on a worker thread; each relay is its own runtime task;
// abort_stream may run on any thread (the main thread) and returns at once: the stream's
// transfer stops within a poll wake-up, its connection closes and its channel is closed. The
// `streams` lock is held only for the purge and insert, the removal of a stream's own entry, or
// the remove and abort.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "call/command_call.h"
#include "cloud/cloud_state.h"
#include "cloud/http_exchange.h"
#include "util/json.h"

namespace qv {

struct StreamAnswer {
  uint16_t status = 0;
  std::string content_type;
  std::optional<std::string> body;  // none while the body is relayed as events
};

// {"status": …, "contentType": …, "body": …} in that order.
std::string stream_answer_json(const StreamAnswer& answer);

// status, "application/json", {"error":{"code":code,"message":code}}.
StreamAnswer stream_error_answer(uint16_t status, std::string_view code);

// Registers a stream under `id` with its `channel` (replacing, not stopping, an earlier stream of
// that id) and returns the handle its call and relay run under: an abort from now on reaches it,
// and so does the channel's receiver going (the page that asked for it gone).
TaskHandle register_stream(CloudState& state, const std::string& id,
                           std::shared_ptr<Channel> channel);

// Takes `id` out of the registry when it is still registered with `handle`.
void unregister_stream(CloudState& state, const std::string& id, const TaskHandle& handle);

// The call of a stream that register_stream registered under `id` with `handle`. POSTs `body`
// (sent as JSON, null included) to `path` through authorized_exchange with "Accept:
// text/event-stream", with no time limit; an aborted handle sends nothing more.
// A 2xx event-stream answer is relayed on `channel` by a new task under `handle`. Any other
// answer comes back whole in `body`, read within the request time limit: a body that fails, takes
// longer, or an abort, answers "NETWORK_ERROR" (status 0); a body longer than kMaxAnswerBytes
// answers "BAD_RESPONSE" under the response's status. Both close the connection. A call that
// ends without a relay takes its registration out again.
// The error is the runtime's, when the relay cannot get a worker; the connection is closed.
Result<StreamAnswer> start_stream(const std::shared_ptr<CloudState>& state, const std::string& id,
                                  const TaskHandle& handle, std::string_view path, const Json& body,
                                  std::shared_ptr<Channel> channel);

// Sends the body of `response` on `channel` until it ends or fails, or `signal` is raised (then
// nothing more is sent).
void pump_stream(HttpExchange& response, Channel& channel, AbortSignal& signal);

// Stops and unregisters the stream registered under `id`, if any, and closes its channel.
void abort_stream(CloudState& state, const std::string& id);

// The number of bytes at the end of `bytes` that begin a UTF-8 character without completing it
// (0 to 3); everything before them can be sent.
std::size_t incomplete_utf8_tail(std::string_view bytes);

}  // namespace qv
