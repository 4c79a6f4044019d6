// Builds the application configuration on a thread of its own with an 8 MiB stack, and waits
// for it. A thread that cannot be created, or a builder that fails inside it, ends the process
// with status 101.
//
// Thread rules: called once on the main thread during start-up; the thread ends before it
// returns.
#pragma once

#include "app/app_config.h"

namespace qv {

inline constexpr size_t kConfigThreadStackBytes = 8 * 1024 * 1024;

AppContext build_app_context_on_thread(AssetTable assets, std::span<const uint8_t> icon_rgba);

}  // namespace qv
