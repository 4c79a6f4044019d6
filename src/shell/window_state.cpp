#include "shell/window_state.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/json.h"

namespace qv {
namespace {

Json read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Json::object();
  std::stringstream text;
  text << in.rdbuf();
  std::optional<Json> parsed = parse_json(text.str());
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
  if (!number("width", s.width) || !number("height", s.height) || !number("x", s.x) ||
      !number("y", s.y) || s.width <= 0 || s.height <= 0) {
    return std::nullopt;
  }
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
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside and renamed over, so a crash never leaves half a file.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << dump_json(all);
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace qv
