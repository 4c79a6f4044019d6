/*
 * Builds service URLs and requests, sends them through HttpExchange, and turns answers into
 * ApiResponse values, using status 0 for network errors. authorized_exchange wraps a sender with
 * token handling. It takes or refreshes an access token and sends, and on a 401 it refreshes once
 * with the refused token and resends. A second 401 ends the session. authorized_request validates
 * the path and method, then uses that wrapper to send JSON and reads the answer whole.
 */
#include "cloud/requests.h"

#include "cloud/allow_list.h"
#include "cloud/session.h"
#include "util/text.h"

namespace qv {

namespace {

// The URL standard's query percent-encode set for http and https.
bool needs_query_escape(unsigned char c) {
  // '%' is not escaped, so escapes already in the query pass through unchanged.
  return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\'';
}

ApiResponse unreadable(uint16_t status) {
  return error_response(status, "BAD_RESPONSE", "Unreadable response");
}

}  // namespace

ApiResponse network_error_response() { return error_response(0, "NETWORK_ERROR", "Network error"); }

// path is appended to base_url with no separator added, and only the part from the first '?' on is
// escaped. For example, "/x?q=a b" becomes "/x?q=a%20b", and byte 0xC3 becomes "%C3".
std::string service_url(std::string_view base_url, std::string_view path) {
  std::string url(base_url);
  std::size_t query = path.find('?');
  url += path.substr(0, query);
  if (query == std::string_view::npos) return url;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : path.substr(query)) {
    if (needs_query_escape(c)) {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    } else {
      url += static_cast<char>(c);
    }
  }
  return url;
}

HttpRequest service_request(const CloudState& state, std::string_view method, std::string_view path,
                            const std::optional<std::string>& body_text,
                            const std::optional<std::string>& token,
                            std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = service_url(state.base_url, path);
  // No token means no Authorization header at all.
  if (token) request.headers.push_back("Authorization: Bearer " + *token);
  if (body_text) {
    request.headers.push_back("Content-Type: application/json");
    request.body = body_text;
  }
  request.timeout = timeout;
  return request;
}

Result<std::unique_ptr<HttpExchange>> send_request(CloudState& state, std::string_view method,
                                                   std::string_view path,
                                                   const std::optional<Json>& body,
                                                   const std::optional<std::string>& token) {
  std::optional<std::string> body_text;
  if (body) body_text = dump_json(*body);
  // state.timeouts.request bounds the whole exchange, body included.
  return HttpExchange::open(
      state.client, service_request(state, method, path, body_text, token, state.timeouts.request));
}

ApiResponse read_response(HttpExchange& response, AbortSignal* signal) {
  ApiResponse answer{response.status(), nullptr};
  // A 204 carries no body, so its data stays null without reading.
  if (answer.status == 204) return answer;
  WholeBody body = response.read_body(signal);
  switch (body.kind) {
    case WholeBody::Kind::complete:
      break;
    case WholeBody::Kind::too_large:
      // An oversized body keeps the real status but is reported as unreadable.
      return unreadable(answer.status);
    case WholeBody::Kind::failed:
    case WholeBody::Kind::aborted:
    case WholeBody::Kind::timed_out:
      // Body failures count as network errors even though a status already arrived.
      return network_error_response();
  }
  if (body.bytes.empty()) return answer;
  // to_valid_utf8 runs first, so the parser only ever sees valid UTF-8.
  auto parsed = parse_json(to_valid_utf8(body.bytes));
  if (!parsed) return unreadable(answer.status);
  answer.data = std::move(*parsed);
  return answer;
}

AuthorizedExchange authorized_exchange(CloudState& state, const SendWithToken& send,
                                       AbortSignal* signal, std::optional<std::uint64_t> session) {
  auto failed = [](ApiResponse answer) { return AuthorizedExchange{nullptr, std::move(answer)}; };
  auto ended = [&] { return failed(error_response(401, "UNAUTHORIZED", "Session ended")); };
  // The session is fixed once, so every refresh and end below applies to this same session even if
  // another one becomes current.
  const std::uint64_t own = session.value_or(current_session(state));
  std::optional<std::string> token = access_token_of(state, own);
  if (!token) {
    RefreshOutcome refreshed = refresh_session(state, std::nullopt, signal, own);
    switch (refreshed.kind) {
      case RefreshOutcome::Kind::error:
        // If the session ended meanwhile, the caller gets "Session ended" rather than a network
        // error.
        if (!session_lasts(state, own)) return ended();
        return failed(network_error_response());
      case RefreshOutcome::Kind::signed_out:
        if (!session_lasts(state, own)) return ended();
        return failed(error_response(401, "UNAUTHORIZED", "Not signed in"));
      case RefreshOutcome::Kind::token:
        token = std::move(refreshed.text);
        break;
    }
  }

  auto first = send(*token);
  if (!first.ok()) return failed(network_error_response());
  // Any status other than 401, errors included, goes back unread for the caller to handle.
  if ((*first)->status() != 401) return {std::move(*first), {}};
  first->reset();  // the refused answer is dropped unread

  // The refused token is passed on, so the refresh knows which token the service rejected.
  RefreshOutcome refreshed = refresh_session(state, token, signal, own);
  switch (refreshed.kind) {
    case RefreshOutcome::Kind::error:
      if (!session_lasts(state, own)) return ended();
      return failed(network_error_response());
    case RefreshOutcome::Kind::signed_out:
      return ended();
    case RefreshOutcome::Kind::token:
      break;
  }
  auto second = send(refreshed.text);
  if (!second.ok()) return failed(network_error_response());
  if ((*second)->status() != 401) return {std::move(*second), {}};
  // Refused again with a token the service has just given: the service does not take this
  // session. The page signs out on a 401; the session ends here too, or the next start would
  // come back signed in with what the service refuses.
  second->reset();
  // The session ends only if it is still current, so a newer session begun meanwhile stays.
  end_session_if_current(state, own);
  return ended();
}

ApiResponse authorized_request(CloudState& state, std::string_view method, std::string_view path,
                               const std::optional<Json>& body,
                               std::optional<std::uint64_t> session) {
  // Both checks run before any token lookup or network traffic.
  if (!is_allowed_path(path)) return error_response(400, "VALIDATION_ERROR", "Invalid path");
  if (!is_method_token(method)) return error_response(400, "VALIDATION_ERROR", "Invalid method");
  AuthorizedExchange exchange = authorized_exchange(
      state,
      [&](const std::string& token) { return send_request(state, method, path, body, token); },
      nullptr, session);
  if (!exchange.response) return std::move(exchange.failure);
  return read_response(*exchange.response);
}

}  // namespace qv
