// HttpExchange: one HTTP request to the account service and its response, driven through
// libcurl's multi interface so that the waiting thread can be woken at once: an AbortSignal stops
// the exchange within a poll round trip, whether the peer is sending or idle.
//
// The response is read in two steps, as the callers need: first the status and headers, then the
// body, either whole or piece by piece as it arrives (the stream relay). A whole body is read up
// to kMaxAnswerBytes and, when asked, up to a deadline. Dropping the exchange before its body has
// ended closes the connection.
//
// Thread rules: one thread at a time may use an exchange (it may move between threads between
// calls). An AbortSignal may be raised from any thread.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/http_client.h"
#include "runtime/runtime.h"
#include "util/result.h"

namespace qv {

struct HttpRequest {
  std::string method;                    // sent as written
  std::string url;                       // absolute
  std::vector<std::string> headers;      // "Name: value"
  std::optional<std::string> body;       // none: no body is sent
  std::chrono::milliseconds timeout{0};  // for the whole exchange, body included; 0: none
};

// The largest body read whole: 32 MiB. The service's largest answers (a long document's
// state in base64 with its content) stay below a few MiB; parsing the JSON of a body this size
// takes about four times as much memory, which a desktop still has to spare.
inline constexpr std::size_t kMaxAnswerBytes = 32 * 1024 * 1024;

using Deadline = std::optional<std::chrono::steady_clock::time_point>;  // none: no time limit

// What a body read gives: the next piece of data, the end, a failure (with the client's error
// text), an abort, or the deadline passed.
struct BodyPiece {
  enum class Kind { data, end, failed, aborted, timed_out };
  Kind kind;
  std::string bytes;  // the data, or the error text
};

// What reading a whole body gives: the body, or why there is none: a failure (with the client's
// error text), a body longer than kMaxAnswerBytes, an abort, or the deadline passed.
struct WholeBody {
  enum class Kind { complete, failed, too_large, aborted, timed_out };
  Kind kind;
  std::string bytes;  // the body, or the error text
};

class HttpExchange {
 public:
  // Sends the request and waits for the response headers. An error is a transport error (no
  // response): its text is the HTTP client's. `signal` (optional) aborts the wait.
  static Result<std::unique_ptr<HttpExchange>> open(std::shared_ptr<HttpClient> client,
                                                    const HttpRequest& request,
                                                    AbortSignal* signal = nullptr);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  uint16_t status() const { return status_; }
  // The first Content-Type header as received (surrounding blanks removed), or none.
  const std::optional<std::string>& content_type() const { return content_type_; }

  // The next piece of the body, waiting for it; pieces come in the order received.
  BodyPiece next_piece(AbortSignal* signal = nullptr, Deadline deadline = std::nullopt);

  // The rest of the body. One that is longer than kMaxAnswerBytes (by its Content-Length, or by
  // the bytes received) is refused as soon as that is known, without reading on.
  WholeBody read_body(AbortSignal* signal = nullptr, Deadline deadline = std::nullopt);

 private:
  struct Waker;
  HttpExchange() = default;
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  enum class Driven { ready, aborted, timed_out };
  // Runs the transfer until `ready` holds or the transfer has finished (ready), `signal` is
  // raised (aborted) or `deadline` passes (timed_out).
  template <class Ready>
  Driven drive(AbortSignal* signal, Deadline deadline, Ready ready);
  std::string error_text() const;
  // Appends one "Name: value" line to the request's headers.
  void add_header(const char* line);

  // Released in the reverse order: the easy handle, then the multi handle, the header list, and
  // last the client, whose connection cache the easy handle uses.
  std::shared_ptr<HttpClient> client_;
  CurlHeaders header_list_;
  CurlMulti multi_;
  CurlEasy easy_;
  std::string body_;  // the request body; libcurl reads it in place
  std::shared_ptr<Waker> waker_;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  bool headers_done_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  uint16_t status_ = 0;
  std::optional<std::string> content_type_;
  std::deque<std::string> pieces_;  // received, not yet taken
};

}  // namespace qv
