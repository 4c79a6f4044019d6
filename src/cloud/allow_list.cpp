/*
 * Checks a page request before it is sent: its path, cut at the first "?", must use only a small
 * ASCII set, hold no traversal, doubled slash or backslash, and match one of three fixed prefixes,
 * and its method must be an HTTP token. Both functions only read their argument and share the
 * ASCII letter-or-digit test.
 */
#include "cloud/allow_list.h"

#include <array>

namespace qv {

namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr std::array<std::string_view, 3> kAllowedPrefixes = {
    "/api/docs-hub/",
    "/api/service-chat/docs/turn",
    "/users/me",
};

}  // namespace

bool is_allowed_path(std::string_view path) {
  // With no "?", find gives npos and substr keeps the whole path; "/users/me?x=1" is tested as
  // "/users/me".
  std::string_view tested = path.substr(0, path.find('?'));
  // This runs before the character loop because "." is admitted on its own, so "/api/docs-hub/.."
  // would pass that loop.
  if (tested.find("..") != std::string_view::npos || tested.find("//") != std::string_view::npos ||
      tested.find('\\') != std::string_view::npos) {
    return false;
  }
  // Rejects "%", space, NUL and any byte outside ASCII, since those fail both the range test and
  // the four marks.
  for (char c : tested) {
    if (!is_ascii_alnum(c) && c != '/' && c != '-' && c != '_' && c != '.') return false;
  }
  for (std::string_view prefix : kAllowedPrefixes) {
    // "/api/docs-hub/" loses its slash so that "/api/docs-hub" itself matches. "/users/me" has
    // none, so starts_with also admits "/users/meta", while "/api/docs-hubx" matches neither form.
    std::string_view bare = prefix;
    while (!bare.empty() && bare.back() == '/') bare.remove_suffix(1);
    if (tested == bare || tested.starts_with(prefix)) return true;
  }
  return false;
}

bool is_method_token(std::string_view method) {
  if (method.empty()) return false;
  // The token marks of HTTP besides letters and digits; any other byte, such as space, "/" or ",",
  // ends the check.
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  for (char c : method) {
    if (!is_ascii_alnum(c) && kMarks.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace qv
