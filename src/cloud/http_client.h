// HttpClient: the one HTTP client of the program (libcurl), shared by every request to the
// account service. It carries the settings every request gets: the user agent, a 15 s connect
// timeout, the standard proxy environment variables (libcurl reads them), shared connections, and
// TLS verified against the built-in root certificates only (ca_bundle.h).
//
// Thread rules: safe to use from several threads at once; each request uses its own easy handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "util/result.h"

namespace qv {

inline constexpr const char* kUserAgent = "QuorvaneDocsDesktop/0.1.0";
inline constexpr long kConnectTimeoutSeconds = 15;

class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A new easy handle with the client's settings applied; the caller sets URL, method, body.
  CURL* new_handle();

 private:
  HttpClient() = default;
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock_share(CURL*, curl_lock_data data, void* self);

  CURLSH* share_ = nullptr;
  std::mutex share_mu_[CURL_LOCK_DATA_LAST];  // one per kind of shared data
};

}  // namespace qv
