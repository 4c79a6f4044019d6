// The asset server: answers app://localhost/<key> from the embedded asset table with a content
// type from the file extension. Every file is decompressed once, on a thread of its own started
// with the server, so that no request holds the main loop for a decompression (the script bundle
// takes tens of milliseconds, during which no other response would make progress). Paths that
// are not in the table answer 404; nothing is ever read from the file system.
//
// Thread rules: `serve` may be called from any thread; it waits only for the file it answers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/app_context.h"

namespace qv {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::shared_ptr<const std::string> body;
};

// The content type for a key, by its extension.
std::string_view content_type_for(std::string_view key);

// Decompresses one complete Brotli stream; none when the data is not one.
std::optional<std::string> brotli_decompress(std::string_view compressed);

class AssetServer {
 public:
  // The table must outlive the server.
  explicit AssetServer(const AssetTable& assets);
  ~AssetServer();
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  // `path` is the request's path ("/index.html"); the query and fragment are not part of it.
  AssetResponse serve(std::string_view path) const;

 private:
  void decode_all();

  const AssetTable& assets_;
  mutable std::mutex mutex_;
  mutable std::condition_variable decoded_;
  // Per table entry, in table order; null once decoded when the data is not a Brotli stream.
  std::vector<std::optional<std::shared_ptr<const std::string>>> files_;
  std::thread worker_;
};

}  // namespace qv
