#include "shell/page_rules.h"

#include <cstring>

#include "shell/glib_handles.h"
#include "util/text.h"

namespace qv {
namespace {

// Valid UTF-8 without control characters (C0, DEL, C1) and without white space.
bool plain_address(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_scalar(text, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_white_space(c)) return false;
  }
  return true;
}

// Percent-encoded parts stay as they were written; `text` holds no NUL (plain_address).
GUri* parse_address(const std::string& text) {
  return g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
                     nullptr);
}

std::string written_address(GUri* uri) {
  GCharPtr text(g_uri_to_string(uri));
  return text ? text.get() : "";
}

bool same_text(const char* a, const char* b) { return a && b ? std::strcmp(a, b) == 0 : a == b; }

// Whether two parsed addresses lead to the same place: every part alike.
bool same_address(GUri* a, GUri* b) {
  return same_text(g_uri_get_scheme(a), g_uri_get_scheme(b)) &&
         same_text(g_uri_get_userinfo(a), g_uri_get_userinfo(b)) &&
         same_text(g_uri_get_host(a), g_uri_get_host(b)) &&
         g_uri_get_port(a) == g_uri_get_port(b) &&
         same_text(g_uri_get_path(a), g_uri_get_path(b)) &&
         same_text(g_uri_get_query(a), g_uri_get_query(b)) &&
         same_text(g_uri_get_fragment(a), g_uri_get_fragment(b));
}

}  // namespace

bool is_app_page(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() &&
         uri[kAppOrigin.size()] == '/';
}

std::optional<std::string> opener_address(std::string_view address) {
  if (!plain_address(address)) return std::nullopt;
  GUriPtr parsed(parse_address(std::string(address)));
  if (!parsed) return std::nullopt;
  // The written text is what the desktop's handler reads, so the checks are made on it: the
  // host's escapes are decoded in it, and it must still lead where the address led.
  std::string written = written_address(parsed.get());
  if (!plain_address(written)) return std::nullopt;
  GUriPtr reread(parse_address(written));
  if (!reread || !same_address(parsed.get(), reread.get())) return std::nullopt;
  const std::string_view scheme = g_uri_get_scheme(reread.get());
  const char* host = g_uri_get_host(reread.get());
  if (scheme == "mailto" || (scheme == "https" && host && *host)) return written;
  return std::nullopt;
}

bool opener_allows(std::string_view address) { return opener_address(address).has_value(); }

std::string policy_with_script_hashes(std::string_view policy,
                                      std::span<const std::string_view> hashes) {
  std::string out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find("; ", start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = policy.substr(start, end - start);
    if (!out.empty()) out += "; ";
    out += directive;
    if (directive.starts_with("script-src ") || directive == "script-src") {
      for (std::string_view hash : hashes) {
        out += ' ';
        out += hash;
      }
    }
    start = end + 2;
  }
  return out;
}

}  // namespace qv
