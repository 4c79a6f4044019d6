// The window-state facility's file: the geometry and flags of each window by its label, saved in
// ".window-state.json" of the configuration directory when the window closes and restored before
// it is first shown. All six flags are kept: size, position, maximised, visible, decorations,
// fullscreen.
//
// Thread rules: plain file reading and writing; the shell calls it on the main thread.
#pragma once

#include <optional>
#include <string>

namespace qv {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int width = 0;  // the size and position when neither maximised nor fullscreen
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// The saved state of window `label`; none when the file or the entry is missing or unusable.
std::optional<WindowState> load_window_state(const std::string& path, const std::string& label);

// Writes `state` for `label`, keeping other windows' entries; creates the directory. False when
// the file cannot be written.
bool save_window_state(const std::string& path, const std::string& label, const WindowState& state);

}  // namespace qv
