// The asset server: answers app://localhost/<key> from the embedded asset table, decompressing
// the file's Brotli stream on each request, with a content type from the file extension and the
// content security policy. Paths that are not in the table answer 404; nothing is ever read from
// the file system.
//
// Thread rules: pure apart from the table, which is read-only; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/app_context.h"

namespace qv {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The content type for a key, by its extension.
std::string_view content_type_for(std::string_view key);

// Decompresses one complete Brotli stream; none when the data is not one.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// `path` is the request's path ("/index.html"); the query and fragment are not part of it.
AssetResponse serve_asset(const AssetTable& assets, std::string_view path);

}  // namespace qv
