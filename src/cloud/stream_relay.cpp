#include "cloud/stream_relay.h"

#include "answer/api_response.h"
#include "cloud/allow_list.h"
#include "cloud/requests.h"
#include "cloud/session.h"
#include "util/text.h"

namespace qv {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string chunk_event(const std::string& text) {
  Record event;
  event["type"] = "chunk";
  event["data"] = text;
  return dump_json(event);
}

std::string end_event() {
  Record event;
  event["type"] = "end";
  return dump_json(event);
}

std::string error_event(const std::string& message) {
  Record event;
  event["type"] = "error";
  event["message"] = to_valid_utf8(message);
  return dump_json(event);
}

// The header text when every byte is a tab or visible ASCII; "" otherwise.
std::string visible_content_type(const std::optional<std::string>& header) {
  if (!header) return "";
  for (unsigned char c : *header) {
    if (c != '\t' && (c < 32 || c > 126)) return "";
  }
  return *header;
}

bool is_event_stream(uint16_t status, const std::string& content_type) {
  return status >= 200 && status <= 299 && content_type.starts_with("text/event-stream");
}

Result<std::unique_ptr<HttpExchange>> open_stream(CloudState& state, std::string_view path,
                                                  const std::string& body_text,
                                                  const std::string& token, AbortSignal& signal) {
  HttpRequest request =
      service_request(state, "POST", path, body_text, token,
                      std::chrono::milliseconds(0));  // open for as long as it lasts
  request.headers.push_back("Accept: text/event-stream");
  return HttpExchange::open(state.client, request, &signal);
}

// A stream's registration for the length of its call: taken out again when the call ends
// without a relay, unless a later call of the same id has replaced it; a relay, once started,
// keeps it until an abort or the purge of finished entries.
class StreamEntry {
 public:
  StreamEntry(CloudState& state, const std::string& id, const TaskHandle& handle)
      : state_(state), id_(id), handle_(handle) {}
  ~StreamEntry() {
    if (!relayed_) unregister_stream(state_, id_, handle_);
  }
  StreamEntry(const StreamEntry&) = delete;
  StreamEntry& operator=(const StreamEntry&) = delete;

  AbortSignal& signal() { return *handle_.signal(); }

  // Starts the relay as the task of the entry's handle.
  Status relay(std::function<void(AbortSignal&)> pump) {
    Status started = spawn_as(handle_, std::move(pump));
    relayed_ = started.ok();
    return started;
  }

 private:
  CloudState& state_;
  const std::string id_;
  const TaskHandle handle_;
  bool relayed_ = false;
};

// The answer for a body that is not relayed, read whole within the request time limit.
StreamAnswer whole_answer(CloudState& state, HttpExchange& exchange, StreamAnswer answer,
                          AbortSignal& signal) {
  WholeBody text =
      exchange.read_body(&signal, std::chrono::steady_clock::now() + state.timeouts.request);
  switch (text.kind) {
    case WholeBody::Kind::complete:
      answer.body = to_valid_utf8(text.bytes);
      return answer;
    case WholeBody::Kind::too_large:
      return stream_error_answer(answer.status, "BAD_RESPONSE");
    case WholeBody::Kind::failed:  // a body cut off is no answer, whatever its status said
    case WholeBody::Kind::aborted:
    case WholeBody::Kind::timed_out:
      break;
  }
  return stream_error_answer(0, "NETWORK_ERROR");
}

}  // namespace

std::string stream_answer_json(const StreamAnswer& answer) {
  std::string out = "{";
  write_status_field(out, answer.status);
  out += ",\"contentType\":";
  out += dump_json(Json(answer.content_type));
  out += ",\"body\":";
  out += answer.body ? dump_json(Json(*answer.body)) : "null";
  out += "}";
  return out;
}

StreamAnswer stream_error_answer(uint16_t status, std::string_view code) {
  return {status, "application/json", dump_json(error_response(status, code, code).data)};
}

std::size_t incomplete_utf8_tail(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t lead = size;
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    if (!is_continuation(static_cast<unsigned char>(bytes[size - back]))) {
      lead = size - back;
      break;
    }
  }
  if (lead == size) return 0;
  const auto first = static_cast<unsigned char>(bytes[lead]);
  std::size_t needed = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    needed = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    needed = 3;
  } else if (first >= 0xF0 && first <= 0xF4) {
    needed = 4;
  }
  const std::size_t have = size - lead;
  if (have >= needed) return 0;  // complete, or not the start of a character at all
  if (have >= 2) {
    const auto second = static_cast<unsigned char>(bytes[lead + 1]);
    unsigned char low = 0x80, high = 0xBF;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
    if (second < low || second > high) return 0;  // can never complete: sent as a replacement
  }
  return have;
}

void pump_stream(HttpExchange& response, Channel& channel, AbortSignal& signal) {
  std::string pending;
  while (true) {
    BodyPiece piece = response.next_piece(&signal);
    switch (piece.kind) {
      case BodyPiece::Kind::data: {
        pending += piece.bytes;
        const std::size_t ready = pending.size() - incomplete_utf8_tail(pending);
        if (ready == 0) break;
        // Bytes that can never form a character are sent as U+FFFD rather than holding back
        // everything after them.
        std::string text = to_valid_utf8(std::string_view(pending).substr(0, ready));
        pending.erase(0, ready);
        if (signal.aborted()) return;
        channel.send(chunk_event(text));
        break;
      }
      case BodyPiece::Kind::end:
        if (!signal.aborted()) channel.send(end_event());
        return;
      case BodyPiece::Kind::failed:
        if (!signal.aborted()) channel.send(error_event(piece.bytes));
        return;
      case BodyPiece::Kind::aborted:
      case BodyPiece::Kind::timed_out:  // (the relay reads without a deadline)
        return;
    }
  }
}

TaskHandle register_stream(CloudState& state, const std::string& id,
                           std::shared_ptr<Channel> channel) {
  TaskHandle handle = TaskHandle::pending();
  // A page that goes takes its streams with it: stopped as an abort stops them (a later page
  // could never name them), so nothing more is read for them and their connections close.
  if (channel) channel->on_receiver_gone([handle] { handle.abort(); });
  MutexLock lock(state.streams_mu);
  std::erase_if(state.streams, [](const auto& entry) { return entry.second.task.is_finished(); });
  // A stream already registered under this id runs on, out of reach of abort_stream.
  state.streams[id] = StreamRegistration{handle, std::move(channel)};
  return handle;
}

void unregister_stream(CloudState& state, const std::string& id, const TaskHandle& handle) {
  MutexLock lock(state.streams_mu);
  auto it = state.streams.find(id);
  if (it != state.streams.end() && it->second.task == handle) state.streams.erase(it);
}

Result<StreamAnswer> start_stream(const std::shared_ptr<CloudState>& state, const std::string& id,
                                  const TaskHandle& handle, std::string_view path, const Json& body,
                                  std::shared_ptr<Channel> channel) {
  StreamEntry entry(*state, id, handle);
  if (!is_allowed_path(path)) return stream_error_answer(400, "VALIDATION_ERROR");
  // Stopped before it began: nothing is sent.
  if (entry.signal().aborted()) return stream_error_answer(0, "NETWORK_ERROR");

  const std::string body_text = dump_json(body);
  AuthorizedExchange opened = authorized_exchange(
      *state,
      [&](const std::string& token) {
        return open_stream(*state, path, body_text, token, entry.signal());
      },
      &entry.signal());
  if (!opened.response) {
    return stream_error_answer(opened.failure.status,
                               opened.failure.status == 0 ? "NETWORK_ERROR" : "UNAUTHORIZED");
  }

  HttpExchange& exchange = *opened.response;
  StreamAnswer answer{exchange.status(), visible_content_type(exchange.content_type()),
                      std::nullopt};
  if (!is_event_stream(answer.status, answer.content_type)) {
    return whole_answer(*state, exchange, std::move(answer), entry.signal());
  }

  std::shared_ptr<HttpExchange> relay = std::move(opened.response);
  // When the relay cannot start, the exchange goes as this returns: the connection closes.
  QV_TRY_STATUS(entry.relay([relay, channel = std::move(channel)](AbortSignal& signal) mutable {
    pump_stream(*relay, *channel, signal);
    relay.reset();  // closes the connection now, not when the worker gets round to it
  }));
  return answer;
}

void abort_stream(CloudState& state, const std::string& id) {
  MutexLock lock(state.streams_mu);
  auto it = state.streams.find(id);
  if (it == state.streams.end()) return;
  StreamRegistration stream = std::move(it->second);
  state.streams.erase(it);
  stream.task.abort();
  // Whatever the relay had queued for the page, and anything it still sends, is dropped.
  if (stream.channel) stream.channel->close();
}

}  // namespace qv
