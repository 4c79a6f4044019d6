/*
 * Checks choose_drawing_path on hand-made DrawingFacts, so neither the environment nor /dev/dri is
 * read; each case names the situation it stands for in its message.
 */
#include "shell/drawing_path.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using std::nullopt;
constexpr DrawingPath kHard = DrawingPath::kHardware;
constexpr DrawingPath kSoft = DrawingPath::kSoftware;

TEST(DrawingPath, DrawsInSoftwareOnlyWhereGlIsSoftwareOrTheUserSaysSo) {
  struct Case {
    const char* what;
    DrawingFacts facts;
    DrawingPath expected;
  };
  // The order of the rules shows in the cases: "gpu" on a machine without a render node is not a
  // valid force, so it falls through to the no-render-node rule and gives software, while
  // "Hardware" in another case is a valid force and beats that rule.
  const Case cases[] = {
      {"a render node, nothing told", {nullopt, true, nullopt, nullopt}, kHard},
      {"no render node", {nullopt, false, nullopt, nullopt}, kSoft},
      {"Mesa told to draw in software", {nullopt, true, "1", nullopt}, kSoft},
      {"Mesa told so in words", {nullopt, true, "Yes", nullopt}, kSoft},
      {"Mesa told not to", {nullopt, true, "0", nullopt}, kHard},
      {"Mesa's variable empty", {nullopt, true, "", nullopt}, kHard},
      {"the software Gallium driver", {nullopt, true, nullopt, "llvmpipe"}, kSoft},
      {"the older software Gallium driver", {nullopt, true, nullopt, "softpipe"}, kSoft},
      {"a hardware Gallium driver", {nullopt, true, nullopt, "radeonsi"}, kHard},
      {"forced hardware without a render node", {"hardware", false, nullopt, nullopt}, kHard},
      {"forced hardware over Mesa's software", {"hardware", true, "1", "llvmpipe"}, kHard},
      {"forced software on a render node", {"software", true, nullopt, nullopt}, kSoft},
      {"an unknown force is no force", {"gpu", false, nullopt, nullopt}, kSoft},
      {"an unknown force on a render node", {"cpu", true, nullopt, nullopt}, kHard},
      {"the force in any case", {"Hardware", false, nullopt, nullopt}, kHard},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_drawing_path(c.facts), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qv
