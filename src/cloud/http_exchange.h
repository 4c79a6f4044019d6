// HttpExchange: one HTTP request to the account service and its response, driven through
// libcurl's multi interface so that the waiting thread can be woken at once: an AbortSignal stops
// the exchange within a poll round trip, whether the peer is sending or idle.
//
// The response is read in two steps, as the callers need: first the status and headers, then the
// body, either whole or piece by piece as it arrives (the stream relay). Dropping the exchange
// before its body has ended closes the connection.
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

// What a body read gives: the next piece of data, the end, a failure (with the client's error
// text), or an abort.
struct BodyPiece {
  enum class Kind { data, end, failed, aborted };
  Kind kind;
  std::string bytes;  // the data, or the error text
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
  BodyPiece next_piece(AbortSignal* signal = nullptr);

  // The rest of the body, or the failure's text.
  Result<std::string> read_body(AbortSignal* signal = nullptr);

 private:
  struct Waker;
  HttpExchange() = default;
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  // Runs the transfer until `ready` holds, the transfer has finished, or `signal` is raised
  // (false then).
  template <class Ready>
  bool drive(AbortSignal* signal, Ready ready);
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
