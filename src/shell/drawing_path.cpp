/*
 * Decides whether the web view draws through WebKit's GPU path or on the processor:
 * machine_drawing_facts reads the environment variables and looks for a render node, and
 * choose_drawing_path turns those facts into a DrawingPath by rules tried in a fixed order, the
 * first that applies winning.
 */
#include "shell/drawing_path.h"

#include <glib.h>

#include <array>
#include <cstring>

#include "shell/glib_handles.h"

namespace qv {
namespace {

// The view points into the environment's own storage, so it stays valid only while that variable
// is left unchanged.
std::optional<std::string_view> variable(const char* name) {
  const char* value = g_getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// Whole words only, with ASCII case ignored: comparing sizes first keeps "ye" from matching "yes".
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// As Mesa reads its boolean variables: these are true, anything else is not.
bool mesa_true(std::string_view value) {
  constexpr std::array<std::string_view, 4> kTrue{"1", "true", "y", "yes"};
  for (std::string_view word : kTrue) {
    if (same_word(value, word)) return true;
  }
  return false;
}

bool software_gallium_driver(std::string_view name) {
  return name == "llvmpipe" || name == "softpipe" || name == "swrast";
}

// A /dev/dri that is missing or cannot be read counts as having no render node; the error is freed
// by its handle.
bool any_render_node() {
  GError* raw = nullptr;
  Handle<GDir, g_dir_close> dir(g_dir_open("/dev/dri", 0, &raw));
  GErrorPtr error(raw);
  if (!dir) return false;
  while (const char* name = g_dir_read_name(dir.get())) {
    if (std::strncmp(name, "renderD", 7) == 0) return true;
  }
  return false;
}

}  // namespace

DrawingPath choose_drawing_path(const DrawingFacts& facts) {
  // A valid force is checked first and overrides every other fact; any other value falls through
  // to the rules below.
  if (facts.forced && same_word(*facts.forced, "software")) return DrawingPath::kSoftware;
  if (facts.forced && same_word(*facts.forced, "hardware")) return DrawingPath::kHardware;
  // Without a render node the answer is software even when Mesa's variables ask for nothing.
  if (!facts.has_render_node) return DrawingPath::kSoftware;
  if (facts.always_software && mesa_true(*facts.always_software)) return DrawingPath::kSoftware;
  if (facts.gallium_driver && software_gallium_driver(*facts.gallium_driver)) {
    return DrawingPath::kSoftware;
  }
  return DrawingPath::kHardware;
}

DrawingFacts machine_drawing_facts() {
  return DrawingFacts{variable(kDrawingPathVariable), any_render_node(),
                      variable("LIBGL_ALWAYS_SOFTWARE"), variable("GALLIUM_DRIVER")};
}

}  // namespace qv
