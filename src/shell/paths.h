// The path resolver: the per-user directories of the application named `identifier`
// ("ai.quorvane.docs"), from the XDG variables when they hold absolute paths, else under the
// home directory.
//   data:   $XDG_DATA_HOME   or ~/.local/share, then "/" identifier
//   config: $XDG_CONFIG_HOME or ~/.config,      then "/" identifier
//   cache:  $XDG_CACHE_HOME  or ~/.cache,       then "/" identifier
//
// Thread rules: reads the environment; call from the main thread (or before threads start).
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace qv {

Result<std::string> app_data_dir(std::string_view identifier);
// The data directory as it is without XDG_DATA_HOME: ~/.local/share, then "/" identifier.
Result<std::string> usual_app_data_dir(std::string_view identifier);
Result<std::string> app_config_dir(std::string_view identifier);
Result<std::string> app_cache_dir(std::string_view identifier);

}  // namespace qv
