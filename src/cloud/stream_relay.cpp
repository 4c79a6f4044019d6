#include "cloud/stream_relay.h"

#include "cloud/allow_list.h"
#include "cloud/requests.h"
#include "cloud/session.h"
#include "error/api_response.h"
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
                                                  const std::string& token) {
  HttpRequest request =
      service_request(state, "POST", path, body_text, token,
                      std::chrono::milliseconds(0));  // open for as long as it lasts
  request.headers.push_back("Accept: text/event-stream");
  return HttpExchange::open(state.client, request);
}

void register_relay(CloudState& state, const std::string& id, TaskHandle handle) {
  std::lock_guard lock(state.streams_mu);
  std::erase_if(state.streams, [](const auto& entry) { return entry.second.is_finished(); });
  // A relay already registered under this id runs on, out of reach of abort_stream.
  state.streams[id] = std::move(handle);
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
        return;
    }
  }
}

Result<StreamAnswer> start_stream(const std::shared_ptr<CloudState>& state, const std::string& id,
                                  std::string_view path, const Json& body,
                                  std::shared_ptr<Channel> channel) {
  if (!is_allowed_path(path)) return stream_error_answer(400, "VALIDATION_ERROR");
  std::optional<std::string> token = current_access_token(*state);
  if (!token) {
    RefreshOutcome refreshed = refresh_session(*state, std::nullopt);
    if (refreshed.kind == RefreshOutcome::Kind::token) token = refreshed.text;
  }
  if (!token) return stream_error_answer(401, "UNAUTHORIZED");

  const std::string body_text = dump_json(body);
  auto response = open_stream(*state, path, body_text, *token);
  if (!response.ok()) return stream_error_answer(0, "NETWORK_ERROR");
  if ((*response)->status() == 401) {
    response->reset();
    RefreshOutcome refreshed = refresh_session(*state, token);
    if (refreshed.kind != RefreshOutcome::Kind::token) {
      return stream_error_answer(401, "UNAUTHORIZED");
    }
    response = open_stream(*state, path, body_text, refreshed.text);
    if (!response.ok()) return stream_error_answer(0, "NETWORK_ERROR");
  }

  HttpExchange& exchange = **response;
  StreamAnswer answer{exchange.status(), visible_content_type(exchange.content_type()),
                      std::nullopt};
  if (!is_event_stream(answer.status, answer.content_type)) {
    auto text = exchange.read_body();
    answer.body = text.ok() ? to_valid_utf8(*text) : "";
    return answer;
  }

  std::shared_ptr<HttpExchange> relay = std::move(*response);
  // When the relay cannot start, the exchange goes as this returns: the connection closes.
  QV_TRY_ASSIGN(TaskHandle handle,
                spawn([relay, channel = std::move(channel)](AbortSignal& signal) mutable {
                  pump_stream(*relay, *channel, signal);
                  relay.reset();  // closes the connection now, not when the worker gets to it
                }));
  register_relay(*state, id, std::move(handle));
  return answer;
}

void abort_stream(CloudState& state, const std::string& id) {
  std::lock_guard lock(state.streams_mu);
  auto it = state.streams.find(id);
  if (it == state.streams.end()) return;
  TaskHandle handle = std::move(it->second);
  state.streams.erase(it);
  handle.abort();
}

}  // namespace qv
