/*
 * Saves two windows' states into one file and reads both back, so the second save must keep the
 * first entry. It also checks that every kind of damaged file or entry restores nothing.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/temp_dir_testing.h"

namespace qv {
namespace {

TEST(WindowState, SavesAndRestoresAllSixFlagsPerWindow) {
  testing::TempDir dir;
  std::string path = dir.path() + "/ai.quorvane.docs/.window-state.json";
  // Fields in order: width, height, x, y, maximized, visible, decorated, fullscreen. The two
  // windows differ in every flag, so a swapped or dropped flag fails.
  WindowState main{1100, 700, 40, 30, true, true, false, false};
  WindowState other{900, 600, 0, 0, false, false, true, true};
  ASSERT_TRUE(save_window_state(path, "main", main));
  ASSERT_TRUE(save_window_state(path, "other", other));
  for (auto [label, expected] : {std::pair{"main", main}, std::pair{"other", other}}) {
    std::optional<WindowState> loaded = load_window_state(path, label);
    ASSERT_TRUE(loaded) << label;
    EXPECT_EQ(loaded->width, expected.width);
    EXPECT_EQ(loaded->height, expected.height);
    EXPECT_EQ(loaded->x, expected.x);
    EXPECT_EQ(loaded->y, expected.y);
    EXPECT_EQ(loaded->maximized, expected.maximized);
    EXPECT_EQ(loaded->visible, expected.visible);
    EXPECT_EQ(loaded->decorated, expected.decorated);
    EXPECT_EQ(loaded->fullscreen, expected.fullscreen);
  }
}

TEST(WindowState, AMissingOrDamagedFileRestoresNothing) {
  testing::TempDir dir;
  std::string path = dir.path() + "/.window-state.json";
  EXPECT_FALSE(load_window_state(path, "main"));
  // The cases are an empty file, cut-off JSON, an array, an entry that is not an object, an entry
  // missing height, x and y, and a zero width.
  for (const char* text : {"", "{", "[]", R"({"main":7})", R"({"main":{"width":10}})",
                           R"({"main":{"width":0,"height":5,"x":0,"y":0}})"}) {
    std::ofstream(path) << text;
    EXPECT_FALSE(load_window_state(path, "main")) << text;
  }
  // A damaged file is replaced on the next save.
  ASSERT_TRUE(save_window_state(path, "main", WindowState{1320, 860, 1, 2}));
  EXPECT_TRUE(load_window_state(path, "main"));
}

}  // namespace
}  // namespace qv
