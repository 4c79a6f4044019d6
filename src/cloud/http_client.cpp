/*
 * Builds the shared libcurl client: create sets up a share handle whose DNS, TLS session and
 * connection caches are guarded by this client's mutexes, and new_handle makes easy handles that
 * use that share, carry the user agent and connect timeout, and verify TLS only against the
 * built-in roots.
 */
#include "cloud/http_client.h"

#include "cloud/ca_bundle.h"
#include "util/version.h"

namespace qv {

std::string user_agent() { return "QuorvaneDocsDesktop/" + std::string(kAppVersion); }

Result<std::shared_ptr<HttpClient>> HttpClient::create() {
  // The static runs global init once, thread-safely; a failed code is kept, so every later create
  // fails with it too.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return Error{curl_easy_strerror(global)};
  std::shared_ptr<HttpClient> client(new HttpClient);
  client->share_.reset(curl_share_init());
  if (!client->share_) return Error{"cannot create the connection cache"};
  curl_share_setopt(client->share_.get(), CURLSHOPT_LOCKFUNC, &HttpClient::lock_share);
  curl_share_setopt(client->share_.get(), CURLSHOPT_UNLOCKFUNC, &HttpClient::unlock_share);
  // The callbacks get this raw pointer, so the client must outlive the share.
  curl_share_setopt(client->share_.get(), CURLSHOPT_USERDATA, client.get());
  curl_share_setopt(client->share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(client->share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(client->share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  return client;
}

// One mutex per kind of shared data; the access mode is ignored, so readers also lock exclusively.
void HttpClient::lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<HttpClient*>(self)->share_mu_[data].lock();
}

void HttpClient::unlock_share(CURL*, curl_lock_data data, void* self) {
  static_cast<HttpClient*>(self)->share_mu_[data].unlock();
}

CurlEasy HttpClient::new_handle() {
  CurlEasy easy(curl_easy_init());
  CURL* h = easy.get();
  if (!h) return easy;
  // libcurl keeps its own copy of every string option.
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_SHARE, share_.get());
  // Keeps libcurl from using signals for timeouts, which is required when handles run on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Trust only the built-in roots, for the service and for an HTTPS proxy alike: no CA file or
  // directory of the system is consulted.
  std::string_view bundle = builtin_ca_bundle();
  // CURL_BLOB_NOCOPY makes libcurl point at the bundle's bytes rather than copy them, so they must
  // stay valid while the handle is used.
  curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_NOCOPY};
  // Null clears libcurl's built-in CA file and directory, leaving only the blob below.
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_PROXY_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &blob);
  return easy;
}

}  // namespace qv
