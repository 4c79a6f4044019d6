// The program's fixed configuration: its identifier and product name, and the AppContext the
// window shell is built from (the one window, the page's content security policy, the embedded
// page files handed in).
//
// Thread rules: build_app_context is a pure function (run on the configuration thread).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/app_context.h"

namespace qv {

inline constexpr std::string_view kAppIdentifier = "ai.quorvane.docs";
inline constexpr std::string_view kProductName = "Quorvane Docs";

// The configuration, from the fixed values and the embedded tables handed in.
AppContext build_app_context(AssetTable assets, std::span<const uint8_t> icon_rgba);

}  // namespace qv
