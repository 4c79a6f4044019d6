// The path resolver: the per-user directories of the application, from the XDG variables when
// they hold absolute paths, else under the home directory.
//   data:   $XDG_DATA_HOME   or ~/.local/share, then "/ai.quorvane.docs"
//   config: $XDG_CONFIG_HOME or ~/.config,      then "/ai.quorvane.docs"
//   cache:  $XDG_CACHE_HOME  or ~/.cache,       then "/ai.quorvane.docs"
//
// Thread rules: reads the environment; call from the main thread (or before threads start).
#pragma once

#include <string>

#include "util/result.h"

namespace qv {

Result<std::string> app_data_dir();
Result<std::string> app_config_dir();
Result<std::string> app_cache_dir();

}  // namespace qv
