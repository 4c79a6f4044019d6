// How the web view draws: through WebKit's GPU path (its default) or on the processor alone.
// Where the machine has no hardware GL, WebKit's GPU path runs on a GL emulated in software
// (llvmpipe): it costs about a hundred MiB more in the web process and paints no faster than
// WebKit's own processor drawing, so there the view draws on the processor. Where GL is
// hardware, nothing is changed.
//
// The machine is taken as having no hardware GL when it has no DRM render node
// (/dev/dri/renderD*), or when Mesa is told to draw in software (LIBGL_ALWAYS_SOFTWARE, or
// GALLIUM_DRIVER naming a software driver). QUORVANE_DRAWING="software" or "hardware" (in any
// case) overrides the guess for a machine where it is wrong; any other value is ignored.
//
// Thread rules: plain functions; the facts are read from the environment and the file system.
#pragma once

#include <optional>
#include <string_view>

namespace qv {

enum class DrawingPath { kHardware, kSoftware };

inline constexpr const char* kDrawingPathVariable = "QUORVANE_DRAWING";

// What the choice is made from.
struct DrawingFacts {
  std::optional<std::string_view> forced;           // QUORVANE_DRAWING
  bool has_render_node = false;                     // a /dev/dri/renderD* exists
  std::optional<std::string_view> always_software;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string_view> gallium_driver;   // GALLIUM_DRIVER
};

DrawingPath choose_drawing_path(const DrawingFacts& facts);

// The facts of this machine and process.
DrawingFacts machine_drawing_facts();

}  // namespace qv
