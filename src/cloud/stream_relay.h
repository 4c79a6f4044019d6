// The relay of the assistant's streamed answers: `start_stream` makes the streaming request on
// the page's behalf; when the service answers with an event stream, a relay task pushes the body
// to the page as it arrives ({"type":"chunk","data":…}, then {"type":"end"} or
// {"type":"error","message":…}), cut only between whole UTF-8 characters. Running relays are
// registered by the page's stream id so that `abort_stream` can stop them.
//
// Thread rules: start_stream runs on a worker thread; each relay is its own runtime task;
// abort_stream may run on any thread (the main thread) and returns at once: the stream's
// transfer stops within a poll wake-up and its connection closes. The `streams` lock is held only
// for the purge and insert, the removal of a stream's own entry, or the remove and abort.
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

// POSTs `body` (sent as JSON, null included) to `path` with the access token and "Accept:
// text/event-stream", with no time limit; refreshes once on 401. The stream is registered under
// `id` from the start (replacing, not stopping, an earlier stream of that id), so abort_stream
// reaches its requests and the reading of its answer as well as its relay.
// A 2xx event-stream answer is relayed on `channel` by a new task. Any other answer comes back
// whole in `body`, read within the request time limit: a body that takes longer, or an abort,
// answers "NETWORK_ERROR" (status 0); a body longer than kMaxAnswerBytes answers "BAD_RESPONSE"
// under the response's status. Both close the connection.
// The error is the runtime's, when the relay cannot get a worker; the connection is closed.
Result<StreamAnswer> start_stream(const std::shared_ptr<CloudState>& state, const std::string& id,
                                  std::string_view path, const Json& body,
                                  std::shared_ptr<Channel> channel);

// Sends the body of `response` on `channel` until it ends or fails, or `signal` is raised (then
// nothing more is sent).
void pump_stream(HttpExchange& response, Channel& channel, AbortSignal& signal);

// Stops and unregisters the relay registered under `id`, if any.
void abort_stream(CloudState& state, const std::string& id);

// The number of bytes at the end of `bytes` that begin a UTF-8 character without completing it
// (0 to 3); everything before them can be sent.
std::size_t incomplete_utf8_tail(std::string_view bytes);

}  // namespace qv
