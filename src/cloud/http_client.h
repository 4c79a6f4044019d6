// HttpClient: the one HTTP client of the program (libcurl), shared by every request to the
// account service. It carries the settings every request gets: the user agent, a 15 s connect
// timeout, the standard proxy environment variables (libcurl reads them), shared connections, and
// TLS verified against the built-in root certificates only (ca_bundle.h).
//
// Ownership: the client owns the connection cache (the share handle); every easy handle it makes
// is the caller's, returned as a CurlEasy that releases it. An easy handle uses the client's cache,
// so the client must outlive every handle it made (holders keep the client's shared_ptr).
//
// Thread rules: safe to use from several threads at once; each request uses its own easy handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "util/handle.h"
#include "util/result.h"

namespace qv {

using CurlEasy = Handle<CURL, curl_easy_cleanup>;
using CurlMulti = Handle<CURLM, curl_multi_cleanup>;
using CurlShare = Handle<CURLSH, curl_share_cleanup>;
using CurlHeaders = Handle<curl_slist, curl_slist_free_all>;

// "QuorvaneDocsDesktop/" and the program's version.
std::string user_agent();
inline constexpr long kConnectTimeoutSeconds = 15;

class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A new easy handle with the client's settings applied, owned by the caller, who sets the URL,
  // method and body; null when libcurl cannot make one.
  CurlEasy new_handle();

 private:
  HttpClient() = default;
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock_share(CURL*, curl_lock_data data, void* self);

  std::mutex share_mu_[CURL_LOCK_DATA_LAST];  // one per kind of shared data
  // Declared after the locks: releasing the share takes them one last time.
  CurlShare share_;
};

}  // namespace qv
