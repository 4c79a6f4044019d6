/*
 * Checks that build_app_context, given no assets and no icon, yields the exact policy text in
 * directive order, the main window's label, title and sizes, the version split as 0.1.0, and an
 * identifier of 16 bytes.
 */
#include "lib/app_config.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppContext, HoldsTheFixedWindowAndPolicy) {
  AppContext c = build_app_context({}, {});
  EXPECT_EQ(c.content_security_policy,
            "default-src 'self' app://localhost; script-src 'self'; "
            "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
            "font-src 'self' data: https://fonts.gstatic.com; img-src 'self' data: blob: https:; "
            "media-src 'self' blob: https:; connect-src 'self' app://localhost; "
            "frame-src 'none'; object-src 'none'");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Quorvane Docs");
  EXPECT_EQ(c.window.width, 1320);
  EXPECT_EQ(c.window.height, 860);
  EXPECT_EQ(c.window.min_width, 960);
  EXPECT_EQ(c.window.min_height, 620);
  // These three come from parse_version reading kAppVersion.
  EXPECT_EQ(c.semver.major, 0);
  EXPECT_EQ(c.semver.minor, 1);
  EXPECT_EQ(c.semver.patch, 0);
  EXPECT_EQ(c.identifier.size(), 16u);
}

}  // namespace
}  // namespace qv
