// Requests to the account service: the one exchange (`send_request`), the reading of its answer
// into an ApiResponse (`read_response`), the signed-in exchange with its token handling
// (`authorized_exchange`, which serves every signed-in request: the proxied calls, the upload and
// the assistant's streams), and the signed-in request built on it (`authorized_request`). None of
// them throws; every failure is an answer with the error envelope, status 0 meaning that no answer
// came from the service.
//
// Thread rules: any number of calls may run at once on worker threads. They block their thread
// while they wait on the network; the session lock is held only to copy the token.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "answer/api_response.h"
#include "cloud/cloud_state.h"
#include "cloud/http_exchange.h"
#include "util/json.h"

namespace qv {

// base_url followed by `path`. The query's characters that cannot stand in a URL (blanks,
// quotes, angle brackets, controls, non-ASCII bytes) are percent-encoded, as a browser does.
std::string service_url(std::string_view base_url, std::string_view path);

// The request of one exchange: `method` as written, the service URL of `path`, the bearer token
// when given, and `body_text` sent as "application/json" when given.
HttpRequest service_request(const CloudState& state, std::string_view method, std::string_view path,
                            const std::optional<std::string>& body_text,
                            const std::optional<std::string>& token,
                            std::chrono::milliseconds timeout);

// One exchange with the request time limit; waits for the response headers. An error is a
// transport error.
Result<std::unique_ptr<HttpExchange>> send_request(CloudState& state, std::string_view method,
                                                   std::string_view path,
                                                   const std::optional<Json>& body,
                                                   const std::optional<std::string>& token);

// The response as an ApiResponse: 204 gives data null without reading the body; otherwise the
// body is read whole (invalid UTF-8 replaced) within the exchange's time limit; an empty body
// gives data null; text that is not JSON, or a body longer than kMaxAnswerBytes (not read on),
// gives the "BAD_RESPONSE" envelope under the response's own status. A body that fails, times
// out or is aborted before its end is no answer: 0 "NETWORK_ERROR", never a success without data.
ApiResponse read_response(HttpExchange& response, AbortSignal* signal = nullptr);

// 0 "NETWORK_ERROR" "Network error": no answer came from the service.
ApiResponse network_error_response();

// Sends one request with the given access token; an error is a transport error.
using SendWithToken =
    std::function<Result<std::unique_ptr<HttpExchange>>(const std::string& token)>;

// What the signed-in exchange gives: the service's response (status and headers read), or,
// when there is none, the answer that stands for it.
struct AuthorizedExchange {
  std::unique_ptr<HttpExchange> response;  // null when `failure` holds the answer
  ApiResponse failure;
};

// The one exchange on behalf of the signed-in user: takes the access token (refreshing it when
// there is none), sends, and on a 401 refreshes once and sends once more. Every token it sends
// belongs to `session` (the session current when the call started, when none is given): once
// that session has ended (a sign-out, a sign-in), the call fails as signed out instead of going
// out with the next session's token. Failures:
//   no access token, and no refresh token stored or the refresh refused: 401 "Not signed in";
//   a 401 whose refresh is refused, the call's session ended, or a 401 again with the token a
//   good refresh gave (the session then ends here too, so the key store agrees with the page,
//   which takes a 401 as signed out): 401 "Session ended";
//   no response, or a refresh that got no answer, a 5xx, a 2xx without a token or hung:
//   0 "NETWORK_ERROR";
// only a refused refresh or that second 401 removes the stored refresh token. `signal` (when
// given) stops the refresh and the sending (0 "NETWORK_ERROR"); `send` is expected to honour it
// too.
AuthorizedExchange authorized_exchange(CloudState& state, const SendWithToken& send,
                                       AbortSignal* signal = nullptr,
                                       std::optional<std::uint64_t> session = std::nullopt);

// A request on behalf of the signed-in user: checks the path and the method, then
// authorized_exchange with the request time limit and read_response of its response.
ApiResponse authorized_request(CloudState& state, std::string_view method, std::string_view path,
                               const std::optional<Json>& body,
                               std::optional<std::uint64_t> session = std::nullopt);

}  // namespace qv
