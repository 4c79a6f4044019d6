#include "shell/single_instance.h"

#include <glib.h>

#include "shell/glib_handles.h"

namespace qv {
namespace {

constexpr std::size_t kDigestHexDigits = 16;

std::string canonical(std::string_view path) {
  GCharPtr text(g_canonicalize_filename(std::string(path).c_str(), "/"));
  return text.get();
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
