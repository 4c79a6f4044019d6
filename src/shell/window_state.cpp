/*
 * Keeps every window's state in one JSON object keyed by label. Each save reads the whole file,
 * replaces only its own label's entry and writes the result back, so other windows' entries
 * survive. Loading requires four integer geometry members and a positive size. The flags are
 * optional.
 */
#include "shell/window_state.h"

#include "shell/config_file.h"
#include "util/json.h"

namespace qv {
namespace {

Json read_file(const std::string& path) {
  std::optional<std::string> text = read_config_file(path);
  std::optional<Json> parsed = text ? parse_json(*text) : std::nullopt;
  // A file that is missing, cannot be parsed or is not an object reads as an empty object, so the
  // next save replaces it.
  return parsed && parsed->is_object() ? *parsed : Json::object();
}

}  // namespace

std::optional<WindowState> load_window_state(const std::string& path, const std::string& label) {
  Json all = read_file(path);
  auto entry = all.find(label);
  if (entry == all.end() || !entry->is_object()) return std::nullopt;
  WindowState s;
  auto number = [&](const char* key, int& out) {
    auto it = entry->find(key);
    if (it == entry->end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
  };
  auto flag = [&](const char* key, bool& out) {
    auto it = entry->find(key);
    if (it != entry->end() && it->is_boolean()) out = it->get<bool>();
  };
  // Any missing or non-integer member, such as "width": 10.5, or a zero size rejects the whole
  // entry.
  if (!number("width", s.width) || !number("height", s.height) || !number("x", s.x) ||
      !number("y", s.y) || s.width <= 0 || s.height <= 0) {
    return std::nullopt;
  }
  // A flag that is absent or not a boolean keeps its WindowState default; for example, visible
  // stays true.
  flag("maximized", s.maximized);
  flag("visible", s.visible);
  flag("decorated", s.decorated);
  flag("fullscreen", s.fullscreen);
  return s;
}

bool save_window_state(const std::string& path, const std::string& label, const WindowState& s) {
  Json all = read_file(path);
  all[label] = Json{{"width", s.width},
                    {"height", s.height},
                    {"x", s.x},
                    {"y", s.y},
                    {"maximized", s.maximized},
                    {"visible", s.visible},
                    {"decorated", s.decorated},
                    {"fullscreen", s.fullscreen}};
  return write_config_file(path, dump_json(all));
}

}  // namespace qv
