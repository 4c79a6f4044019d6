// AppContext: the one fixed configuration the program is built with: product values, the one
// window, the content security policy of the served page, the shell commands the page may call,
// and the embedded page files. Nothing in it is read at run time.
//
// Thread rules: built once on the configuration thread, then owned by the window shell and only
// read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"

namespace qv {

inline constexpr std::string_view kAppIdentifier = "ai.quorvane.docs";
inline constexpr std::string_view kProductName = "Quorvane Docs";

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
  // Shell commands the page may call; every other shell command is refused.
  std::vector<std::string> granted_shell_commands;
  // URL patterns the opener may open ("https://*", "mailto:*").
  std::vector<std::string> opener_scope;
  // The default window icon: 32 × 32 RGBA pixels, row by row.
  std::span<const uint8_t> icon_rgba;
  AssetTable assets;
};

// The configuration, from the fixed values and the embedded tables handed in.
AppContext build_app_context(AssetTable assets, std::span<const uint8_t> icon_rgba);

}  // namespace qv
