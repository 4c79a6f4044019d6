// The shell's small files in the configuration directory (the window state, the window
// background): read whole, and written so that a crash never leaves half a file.
//
// Thread rules: plain file reading and writing; the shell calls it on the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The file's bytes; none when it cannot be read.
std::optional<std::string> read_config_file(const std::string& path);

// Writes `text` beside `path` and renames it over, creating the directory first. False when the
// file cannot be written.
bool write_config_file(const std::string& path, std::string_view text);

}  // namespace qv
