// The default window icon: icons/32x32.png as 32 × 32 RGBA pixels (4,096 bytes), converted when
// the program is built (window_icon_gen.cpp) so that nothing is read at run time.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

std::span<const uint8_t> window_icon_rgba();

}  // namespace qv
