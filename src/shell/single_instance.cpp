#include "shell/single_instance.h"

#include <glib.h>

#include <cstdlib>

#include "shell/glib_handles.h"

namespace qv {
namespace {

constexpr std::size_t kDigestHexDigits = 16;

std::string canonical(std::string_view path) {
  GCharPtr text(g_canonicalize_filename(std::string(path).c_str(), "/"));
  std::string folder = text.get();  // absolute, without "." or ".." or a trailing "/"
  // Through every symbolic link of the part that exists: one folder reached by two paths is one
  // program. A part not made yet (before a first start) has no links to follow.
  std::string rest;
  while (true) {
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved == "/" && !rest.empty() ? rest : resolved + rest;
    }
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder == "/") return folder + rest;
    rest = folder.substr(slash) + rest;
    folder.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace

std::string application_id(std::string_view identifier, std::string_view data_dir,
                           std::string_view usual_data_dir) {
  std::string folder = canonical(data_dir);
  if (folder == canonical(usual_data_dir)) return std::string(identifier);
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1));
  // A bus name's element may not start with a digit.
  return std::string(identifier) + ".f" + std::string(digest.get(), kDigestHexDigits);
}

}  // namespace qv
