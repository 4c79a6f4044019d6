/*
 * Reads a file whole, as bytes. Writes go to "<path>.tmp", which is flushed and then renamed over
 * the path, so the file at the path is either the old one or the complete new one.
 */
#include "shell/config_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {

std::optional<std::string> read_config_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool write_config_file(const std::string& path, std::string_view text) {
  std::error_code ec;
  // A failure here is ignored; it shows up as the temporary file failing to open.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  // If the rename fails, the .tmp file is left where it is and false is returned.
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace qv
