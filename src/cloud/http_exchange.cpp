/*
 * Implements HttpExchange on libcurl's multi interface. open configures an easy handle with header
 * and body callbacks, adds it to a private multi handle, and drives the transfer until the final
 * header block has arrived. open, next_piece and read_body share drive, each with its own ready
 * predicate. drive alternates curl_multi_perform, which fires the callbacks that fill status,
 * content type and the piece queue, with curl_multi_poll. A Waker, shared with the AbortSignal's
 * wake callback, lets another thread cut a poll short, and the destructor detaches it under its
 * lock.
 */
#include "cloud/http_exchange.h"

#include <string_view>

#include "util/mutex.h"

namespace qv {

namespace {

// How long one poll may sleep when nothing happens; an abort wakes it earlier.
constexpr int kPollMilliseconds = 1000;

// Folds only ASCII A-Z; other bytes compare as they are. Strings of different lengths fail at
// once.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// libcurl passes header lines with their CRLF, so the blank line ending a block ("\r\n") trims to
// empty.
std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Wakes the exchange's poll from another thread. The abort that calls it may still be running
// when the exchange goes away, so the multi handle is reached only under this lock.
struct HttpExchange::Waker {
  explicit Waker(CURLM* exchange_multi) : multi(exchange_multi) {}
  Mutex mu;
  CURLM* multi GUARDED_BY(mu);  // null once the exchange is gone
  void wake() {
    MutexLock lock(mu);
    // curl_multi_wakeup makes a curl_multi_poll blocked on this handle return early.
    if (multi) curl_multi_wakeup(multi);
  }
};

Result<std::unique_ptr<HttpExchange>> HttpExchange::open(std::shared_ptr<HttpClient> client,
                                                         const HttpRequest& request,
                                                         AbortSignal* signal) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<HttpExchange> ex(new HttpExchange);
  ex->client_ = std::move(client);
  ex->easy_ = ex->client_->new_handle();
  ex->multi_.reset(curl_multi_init());
  // If either handle is missing, the partly built exchange is destroyed on return; its destructor
  // finds no waker and skips the removal.
  if (!ex->easy_ || !ex->multi_) return Error{"cannot create an HTTP request"};
  // The Waker is shared so the wake callback can hold it after the exchange is gone; it is created
  // only once the multi handle exists.
  ex->waker_ = std::make_shared<Waker>(ex->multi_.get());

  CURL* h = ex->easy_.get();
  // error_buffer_ lives inside the heap-allocated exchange, so its address stays fixed for the
  // handle's life.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, ex->error_buffer_);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // Without a body, methods other than GET still state an empty one ("Content-Length: 0"),
    // as browsers do: some servers otherwise read a body until the connection closes.
    if (request.body || request.method != "GET") {
      // The body is copied into body_ because libcurl reads it in place, not from the caller's
      // request. For a DELETE without a body, body_ stays empty and "Content-Length: 0" is sent.
      if (request.body) ex->body_ = *request.body;
      // The size is set before the data, so libcurl does not fall back to strlen; a body
      // containing NUL bytes keeps its full length.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ex->body_.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, ex->body_.data());
      // CUSTOMREQUEST overrides the POST that POSTFIELDS implies, so PUT, DELETE or a GET with a
      // body keeps its own method.
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      // A header with nothing after its colon removes the one libcurl would add itself, here the
      // form Content-Type that POSTFIELDS brings.
      if (!request.body) ex->add_header("Content-Type:");
    }
  }
  for (const std::string& header : request.headers) {
    ex->add_header(header.c_str());
  }
  // A large body would otherwise wait for a "100 Continue" first.
  ex->add_header("Expect:");
  // The list is handed over only after every append; libcurl keeps the pointer, and header_list_
  // owns the list until the exchange is destroyed.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, ex->header_list_.get());
  if (request.timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  }
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpExchange::on_header);
  // ex.get() stays valid after open returns, because moving the unique_ptr does not move the
  // exchange.
  curl_easy_setopt(h, CURLOPT_HEADERDATA, ex.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpExchange::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, ex.get());
  if (curl_multi_add_handle(ex->multi_.get(), h) != CURLM_OK)
    return Error{"cannot start an HTTP request"};

  // drive also stops when the transfer finishes. A refused connection or certificate therefore
  // comes back as ready with headers_done_ false, and the check below turns it into an error.
  if (ex->drive(signal, std::nullopt, [&] { return ex->headers_done_; }) != Driven::ready) {
    return Error{"aborted"};
  }
  if (!ex->headers_done_) return Error{ex->error_text()};
  return ex;
}

HttpExchange::~HttpExchange() {
  // The handle is cleared under the lock, so a wake still running on another thread never touches
  // a freed multi handle.
  if (waker_) {
    MutexLock lock(waker_->mu);
    waker_->multi = nullptr;
  }
  // The handles themselves are released by their members; an easy handle leaves its multi
  // handle first.
  if (multi_ && easy_) curl_multi_remove_handle(multi_.get(), easy_.get());
}

void HttpExchange::add_header(const char* line) {
  // curl_slist_append returns the list head, or null on failure, leaving the old list intact and
  // skipping the header. The head is released before reset, because resetting a unique_ptr to the
  // pointer it already holds would free the list.
  curl_slist* longer = curl_slist_append(header_list_.get(), line);
  if (longer) {
    (void)header_list_.release();  // now part of `longer`
    header_list_.reset(longer);
  }
}

size_t HttpExchange::on_header(char* data, size_t size, size_t count, void* self) {
  auto* ex = static_cast<HttpExchange*>(self);
  const size_t n = size * count;
  std::string_view line(data, n);
  // Once the final block has ended, further lines are trailers; they must not change the status or
  // Content-Type.
  if (ex->headers_done_) return n;  // trailers after the body
  if (line.starts_with("HTTP/")) {
    // Clearing here keeps a Content-Type from an interim block from standing as the final one.
    ex->content_type_.reset();  // a new header block (after an interim 1xx answer)
    return n;
  }
  if (trim_blanks(line).empty()) {
    long code = 0;
    curl_easy_getinfo(ex->easy_.get(), CURLINFO_RESPONSE_CODE, &code);
    // Only a final code ends the headers. With 103 then 200, the first blank line sees 103 and is
    // skipped, and the second sets status 200.
    if (code >= 200) {
      ex->headers_done_ = true;
      ex->status_ = static_cast<uint16_t>(code);
    }
    return n;
  }
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && !ex->content_type_ &&
      iequals_ascii(line.substr(0, colon), "content-type")) {
    ex->content_type_ = std::string(trim_blanks(line.substr(colon + 1)));
  }
  return n;
}

size_t HttpExchange::on_body(char* data, size_t size, size_t count, void* self) {
  auto* ex = static_cast<HttpExchange*>(self);
  const size_t n = size * count;
  // Empty chunks are not queued, so a data piece is never empty. Returning n tells libcurl every
  // byte was taken.
  if (n > 0) ex->pieces_.emplace_back(data, n);
  return n;
}

template <class Ready>
HttpExchange::Driven HttpExchange::drive(AbortSignal* signal, Deadline deadline, Ready ready) {
  int wake_id = 0;
  // The callback captures the shared Waker rather than this, so a late wake never dereferences a
  // destroyed exchange.
  if (signal) wake_id = signal->add_wake([waker = waker_] { waker->wake(); });
  Driven outcome = Driven::ready;
  while (true) {
    // The abort check comes before ready, so an abort wins even when data is already queued.
    if (signal && signal->aborted()) {
      outcome = Driven::aborted;
      break;
    }
    // A finished transfer counts as ready, failures included; callers tell them apart through
    // finished_ and result_.
    if (ready() || finished_) break;
    int wait_ms = kPollMilliseconds;
    if (deadline) {
      // Rounding up keeps a sub-millisecond remainder from timing out early; with 250 ms left, the
      // poll waits 250 ms instead of 1000.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        outcome = Driven::timed_out;
        break;
      }
      if (left.count() < wait_ms) wait_ms = static_cast<int>(left.count());
    }
    int running = 0;
    // Callbacks run here, on the calling thread, which is what fills headers and pieces.
    CURLMcode mc = curl_multi_perform(multi_.get(), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
      if (msg->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = msg->data.result;
      }
    }
    // The poll runs only when there is nothing to hand back. It returns on socket activity, a
    // wakeup or wait_ms.
    if (mc == CURLM_OK && !ready() && !finished_) {
      mc = curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr);
    }
    // A multi-level failure is recorded as a finished transfer with its text in error_buffer_, so
    // error_text reports it and the loop ends on the next check.
    if (mc != CURLM_OK && !finished_) {
      finished_ = true;
      result_ = CURLE_FAILED_INIT;
      snprintf(error_buffer_, sizeof(error_buffer_), "%s", curl_multi_strerror(mc));
    }
  }
  // The wake is removed so the signal holds no callback for this exchange after drive returns.
  if (signal) signal->remove_wake(wake_id);
  return outcome;
}

std::string HttpExchange::error_text() const {
  // libcurl's detailed message comes first, then the generic text of the result code. "no
  // response" covers a transfer that ended without error but also without final headers.
  if (error_buffer_[0]) return error_buffer_;
  if (result_ != CURLE_OK) return curl_easy_strerror(result_);
  return "no response";
}

BodyPiece HttpExchange::next_piece(AbortSignal* signal, Deadline deadline) {
  switch (drive(signal, deadline, [&] { return !pieces_.empty(); })) {
    case Driven::aborted:
      return {BodyPiece::Kind::aborted, {}};
    case Driven::timed_out:
      return {BodyPiece::Kind::timed_out, {}};
    case Driven::ready:
      break;
  }
  // Queued pieces go out before end or failure, so data received before a failure is still
  // delivered.
  if (!pieces_.empty()) {
    BodyPiece piece{BodyPiece::Kind::data, std::move(pieces_.front())};
    pieces_.pop_front();
    return piece;
  }
  if (result_ == CURLE_OK) return {BodyPiece::Kind::end, {}};
  return {BodyPiece::Kind::failed, error_text()};
}

WholeBody HttpExchange::read_body(AbortSignal* signal, Deadline deadline) {
  // libcurl yields -1 when no Content-Length was sent. An announced 40 MiB is refused here before
  // any body is read.
  curl_off_t announced = -1;
  if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced > static_cast<curl_off_t>(kMaxAnswerBytes)) {
    return {WholeBody::Kind::too_large, {}};
  }
  std::string body;
  while (true) {
    BodyPiece piece = next_piece(signal, deadline);
    switch (piece.kind) {
      case BodyPiece::Kind::data:
        // The check is written as a subtraction so the sum cannot overflow; body.size() never
        // exceeds the limit. With 10 bytes of room, an 11-byte piece is refused.
        if (piece.bytes.size() > kMaxAnswerBytes - body.size()) {
          return {WholeBody::Kind::too_large, {}};
        }
        body += piece.bytes;
        break;
      case BodyPiece::Kind::end:
        return {WholeBody::Kind::complete, std::move(body)};
      case BodyPiece::Kind::failed:
        return {WholeBody::Kind::failed, std::move(piece.bytes)};
      case BodyPiece::Kind::aborted:
        return {WholeBody::Kind::aborted, {}};
      case BodyPiece::Kind::timed_out:
        return {WholeBody::Kind::timed_out, {}};
    }
  }
}

}  // namespace qv
