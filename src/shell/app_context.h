// AppContext: the one fixed configuration the window shell is built from: product values, the
// one window, the content security policy of the served page, and the embedded page files.
// Nothing in it is read at run time; the program fills it in (app/app_config.h).
//
// Thread rules: built once on the configuration thread, then owned by the window shell and only
// read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/assets.h"

namespace qv {

struct WindowConfig {
  std::string label;
  std::string start_page;  // a key of the embedded assets, without the leading "/"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
};

struct SemVer {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// The page files and the script hashes the policy admits.
struct AssetTable {
  std::span<const EmbeddedAsset> files;
  std::span<const std::string_view> script_hashes;
};

struct AppContext {
  std::string product_name;
  std::string version;
  SemVer semver;
  std::string identifier;
  std::string package_name;
  std::string package_authors;
  std::string package_description;
  WindowConfig window;
  // The policy before the shell adds the asset table's script hashes to `script-src`.
  std::string content_security_policy;
  // The default window icon: 32 × 32 RGBA pixels, row by row.
  std::span<const uint8_t> icon_rgba;
  AssetTable assets;
};

}  // namespace qv
