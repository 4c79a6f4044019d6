/*
 * Builds the fixed application context: product identity, the main window's size and limits, the
 * granted shell commands, the opener's scope, and a content security policy assembled from a table
 * of directives. Every field comes from constants except the asset table and icon pixels passed
 * in, which are stored as given; parse_version splits the version text into numbers.
 */
#include "lib/app_context.h"

#include <charconv>

#include "lib/local_commands.h"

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
  // The command channel's origin is listed in both default-src and connect-src, which lets the
  // page's script bridge reach the native side.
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
  // Joins the directives in table order as "name sources", separated by "; "; only the first gets
  // no separator, so the text starts with "default-src 'self' " and then the channel origin.
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    out += ' ';
    out += d.sources;
  }
  return out;
}

SemVer parse_version(std::string_view text) {
  SemVer v;
  int* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int* part : parts) {
    // When a part fails to parse, from_chars leaves it untouched and returns p itself. For
    // "0.1.0", the three passes read 0, 1 and 0, each stepping over the dot that follows.
    auto [next, ec] = std::from_chars(p, end, *part);
    p = next < end ? next + 1 : end;  // skip the "."
  }
  return v;
}

}  // namespace

AppContext build_app_context(AssetTable assets, std::span<const uint8_t> icon_rgba) {
  AppContext c;
  c.product_name = kProductName;
  c.version = kAppVersion;
  c.semver = parse_version(kAppVersion);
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
  c.granted_shell_commands = {"window.set_title", "opener.open_address"};
  c.opener_scope = {"https://*", "mailto:*"};
  c.icon_rgba = icon_rgba;
  c.assets = assets;
  return c;
}

}  // namespace qv
