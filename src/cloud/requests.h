// Requests to the account service: the one exchange (`send_request`), the reading of its answer
// into an ApiResponse (`read_response`), and the signed-in request with its token handling
// (`authorized_request`). None of them throws; every failure is an answer with the error
// envelope, status 0 meaning that no answer came from the service.
//
// Thread rules: any number of calls may run at once on worker threads. They block their thread
// while they wait on the network; the session lock is held only to copy the token.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_state.h"
#include "cloud/http_exchange.h"
#include "error/api_response.h"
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
// body is read whole (invalid UTF-8 replaced); a failed read or an empty body gives data null,
// text that is not JSON, or a body longer than kMaxAnswerBytes (not read on), gives the
// "BAD_RESPONSE" envelope under the response's own status.
ApiResponse read_response(HttpExchange& response);

// A request on behalf of the signed-in user: checks the path and the method, attaches the
// access token (refreshing it when there is none), refreshes once and repeats once on 401.
ApiResponse authorized_request(CloudState& state, std::string_view method, std::string_view path,
                               const std::optional<Json>& body);

}  // namespace qv
