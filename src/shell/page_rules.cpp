#include "shell/page_rules.h"

#include <algorithm>
#include <cctype>

namespace qv {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

bool is_app_page(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() &&
         uri[kAppOrigin.size()] == '/';
}

bool opener_allows(std::string_view address) {
  if (starts_with_ignoring_case(address, "mailto:")) return true;
  if (!starts_with_ignoring_case(address, "https://")) return false;
  std::string_view rest = address.substr(8);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A host is what remains of the authority without user information and port.
  std::size_t at = authority.rfind('@');
  std::string_view host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  std::string_view host = host_port.substr(
      0, host_port.starts_with('[') ? host_port.find(']') + 1 : host_port.find(':'));
  return !host.empty();
}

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
