/*
 * Builds the AppContext the shell starts from. It holds fixed product, version and package fields,
 * the main window's start page and size limits, the asset table and icon passed in, and a content
 * security policy string. policy() joins nine directives as "name sources" separated by "; ". The
 * app's own scheme origin is allowed for default and connect sources, so the page can reach the
 * command channel. Styles may be inline and may come from the external font stylesheet origin,
 * fonts from the font file origin, and frames and objects are refused.
 */
#include "app/app_config.h"

#include "util/version.h"

namespace qv {
namespace {

// Where the page's script bridge reaches the native side: the shell's own scheme's origin.
constexpr std::string_view kCommandChannelOrigin = "app://localhost";
constexpr std::string_view kFontStylesheetOrigin = "https://fonts.googleapis.com";
constexpr std::string_view kFontFileOrigin = "https://fonts.gstatic.com";

std::string policy() {
  struct Directive {
    std::string_view name;
    std::string sources;
  };
  const std::string channel(kCommandChannelOrigin);
  const Directive directives[] = {
      {"default-src", "'self' " + channel},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline' " + std::string(kFontStylesheetOrigin)},
      {"font-src", "'self' data: " + std::string(kFontFileOrigin)},
      {"img-src", "'self' data: blob: https:"},
      {"media-src", "'self' blob: https:"},
      {"connect-src", "'self' " + channel},
      {"frame-src", "'none'"},
      {"object-src", "'none'"},
  };
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    out += ' ';
    out += d.sources;
  }
  return out;
}

}  // namespace

// icon_rgba is a std::span, which does not own its bytes, so the caller's pixel buffer must
// outlive the returned context.
AppContext build_app_context(AssetTable assets, std::span<const uint8_t> icon_rgba) {
  AppContext c;
  c.product_name = kProductName;
  c.version = kAppVersion;
  c.semver = SemVer{kAppVersionMajor, kAppVersionMinor, kAppVersionPatch};
  c.identifier = kAppIdentifier;
  c.package_name = "quorvane-docs-desktop";
  c.package_authors = "Quorvane AI";
  c.package_description =
      "Quorvane Docs desktop app (local-first documents, optional account sync)";
  c.window = WindowConfig{.label = "main",
                          .start_page = "index.html",
                          .title = std::string(kProductName),
                          .width = 1320,
                          .height = 860,
                          .min_width = 960,
                          .min_height = 620,
                          .centered = true};
  c.content_security_policy = policy();
  c.icon_rgba = icon_rgba;
  c.assets = assets;
  return c;
}

}  // namespace qv
