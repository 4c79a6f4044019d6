// The page's files, built into the program: each entry's key is the absolute path the shell
// serves it under, its data one complete Brotli stream of the file. Generated at build time
// from the page's build output; nothing is ever read from the file system at run time.
#pragma once

#include <span>
#include <string_view>

namespace qv {

struct EmbeddedAsset {
  std::string_view key;     // "/index.html", "/assets/index-….js", …
  std::string_view brotli;  // compressed bytes
};

std::span<const EmbeddedAsset> embedded_assets();

// Policy sources "'sha256-<base64>'" of the two scripts, in this order: "/theme-init.js", then
// the script bundle. Added to `script-src` of every page the shell serves.
std::span<const std::string_view> global_script_hashes();

}  // namespace qv
