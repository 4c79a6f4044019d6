/*
 * Tests the window background's colour helpers and its file. parse_rgb reads only "#" with six hex
 * digits in either case, with white space around them allowed. format_rgb writes lower case.
 * opaque_rgb and page_colour turn down any colour that is not fully opaque. start_background
 * prefers a stored colour over the desktop's preference. The last test saves under a directory
 * that does not exist yet, so saving has to create it.
 */
#include "shell/window_background.h"

#include <gtest/gtest.h>

#include <fstream>

#include "util/temp_dir_testing.h"

namespace qv {
namespace {

TEST(WindowBackground, ReadsOnlyASixDigitColour) {
  struct Case {
    const char* text;
    std::optional<Rgb> colour;
  };
  for (const Case& c : {
           Case{"#161616", Rgb{0x16, 0x16, 0x16}},
           Case{"#FFfFff\n", Rgb{0xff, 0xff, 0xff}},
           Case{"  #0a1b2c \r\n", Rgb{0x0a, 0x1b, 0x2c}},
           Case{"", std::nullopt},
           Case{"161616", std::nullopt},
           Case{"#fff", std::nullopt},
           Case{"#1616166", std::nullopt},
           Case{"#16161g", std::nullopt},
           Case{"#16 161", std::nullopt},
           Case{"rgb(22, 22, 22)", std::nullopt},
       }) {
    EXPECT_EQ(parse_rgb(c.text), c.colour) << c.text;
  }
  EXPECT_EQ(format_rgb(Rgb{0x0a, 0xb0, 0xff}), "#0ab0ff");
}

TEST(WindowBackground, TakesOnlyOpaqueColoursOfThePage) {
  EXPECT_EQ(opaque_rgb(GdkRGBA{22 / 255.0, 22 / 255.0, 22 / 255.0, 1.0}), (Rgb{0x16, 0x16, 0x16}));
  // Channels are rounded, not cut off: 0.5 × 255 = 127.5 becomes 0x80, not 0x7f.
  EXPECT_EQ(opaque_rgb(GdkRGBA{1.0, 0.0, 0.5, 1.0}), (Rgb{0xff, 0x00, 0x80}));
  EXPECT_EQ(opaque_rgb(GdkRGBA{1.0, 1.0, 1.0, 0.5}), std::nullopt);
  // As the page posts them: its computed background.
  EXPECT_EQ(page_colour("rgb(22, 22, 22)"), (Rgb{0x16, 0x16, 0x16}));
  EXPECT_EQ(page_colour("rgb(255, 255, 255)"), kLightPageBackground);
  EXPECT_EQ(page_colour("#161616"), kDarkPageBackground);
  // A fully transparent background reads as no colour, not as black, so the window keeps its
  // current paint.
  EXPECT_EQ(page_colour("rgba(0, 0, 0, 0)"), std::nullopt);
  EXPECT_EQ(page_colour("rgba(22, 22, 22, 0.5)"), std::nullopt);
  EXPECT_EQ(page_colour(""), std::nullopt);
  EXPECT_EQ(page_colour("not a colour"), std::nullopt);
}

TEST(WindowBackground, StartsInTheStoredColourElseInThePagesBackgroundForTheDesktop) {
  testing::TempDir dir;
  std::string path = dir.path() + "/ai.quorvane.docs/.window-background";
  EXPECT_EQ(load_window_background(path), std::nullopt);
  EXPECT_EQ(start_background(std::nullopt, false), kLightPageBackground);
  EXPECT_EQ(start_background(std::nullopt, true), kDarkPageBackground);

  ASSERT_TRUE(save_window_background(path, Rgb{0x16, 0x16, 0x16}));
  std::optional<Rgb> stored = load_window_background(path);
  EXPECT_EQ(stored, (Rgb{0x16, 0x16, 0x16}));
  // The page's last colour wins over the desktop's preference either way.
  EXPECT_EQ(start_background(stored, false), (Rgb{0x16, 0x16, 0x16}));
  EXPECT_EQ(start_background(Rgb{0xff, 0xff, 0xff}, true), (Rgb{0xff, 0xff, 0xff}));

  // A damaged file stores nothing, and the next save replaces it.
  std::ofstream(path) << "dark";
  // A file holding anything but a colour loads as none, and the next save writes over it.
  EXPECT_EQ(load_window_background(path), std::nullopt);
  ASSERT_TRUE(save_window_background(path, Rgb{0xf2, 0xf5, 0xfa}));
  EXPECT_EQ(load_window_background(path), (Rgb{0xf2, 0xf5, 0xfa}));
}

}  // namespace
}  // namespace qv
