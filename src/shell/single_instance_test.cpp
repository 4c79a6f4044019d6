// The application id a program registers on the session bus: one per data folder.
#include "shell/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "util/temp_dir_testing.h"

namespace qv {
namespace {

constexpr const char kUsual[] = "/home/wren/.local/share/ai.quorvane.docs";

TEST(ApplicationId, IsTheIdentifierForTheUsualFolderAndItsOwnForAnyOther) {
  struct Case {
    const char* data_dir;
    bool usual;
  } cases[] = {
      {kUsual, true},
      {"/home/wren/.local/share/ai.quorvane.docs/", true},
      {"/home/wren//.local/share/./ai.quorvane.docs", true},
      {"/tmp/qv-e2e-window-1/data/ai.quorvane.docs", false},
      {"/home/wren/.local/share/ai.quorvane.docs-2", false},
      {"/home/wren/other/ai.quorvane.docs", false},
  };
  for (const Case& c : cases) {
    std::string id = application_id("ai.quorvane.docs", c.data_dir, kUsual);
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
    if (c.usual) {
      EXPECT_EQ(id, "ai.quorvane.docs") << c.data_dir;
    } else {
      EXPECT_TRUE(id.starts_with("ai.quorvane.docs.f")) << id;
      EXPECT_EQ(id.size(), std::string("ai.quorvane.docs.f").size() + 16) << id;
    }
  }
}

TEST(ApplicationId, IsTheSameForTheSameFolderAndDiffersForAnother) {
  const char* a = "/tmp/one/ai.quorvane.docs";
  const char* b = "/tmp/two/ai.quorvane.docs";
  EXPECT_EQ(application_id("ai.quorvane.docs", a, kUsual),
            application_id("ai.quorvane.docs", "/tmp/one/ai.quorvane.docs/", kUsual));
  EXPECT_NE(application_id("ai.quorvane.docs", a, kUsual),
            application_id("ai.quorvane.docs", b, kUsual));
  // Without a home directory there is no usual folder: every folder has its own id.
  EXPECT_NE(application_id("ai.quorvane.docs", a, ""), "ai.quorvane.docs");
}

TEST(ApplicationId, FollowsSymbolicLinksToTheRealFolder) {
  testing::TempDir home;
  const std::string real = home.path() + "/real";
  std::filesystem::create_directories(real + "/ai.quorvane.docs");
  ASSERT_EQ(::symlink((real + "/ai.quorvane.docs").c_str(), (home.path() + "/folder").c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), (home.path() + "/parent").c_str()), 0);
  ASSERT_EQ(::symlink("real", (home.path() + "/relative").c_str()), 0);
  const std::string id = application_id("ai.quorvane.docs", real + "/ai.quorvane.docs", kUsual);
  struct Case {
    std::string through;
  } cases[] = {
      {home.path() + "/folder"},                      // the folder itself is a link
      {home.path() + "/parent/ai.quorvane.docs"},     // a parent is
      {home.path() + "/relative/ai.quorvane.docs/"},  // a relative link, a trailing "/"
      {home.path() + "/parent/../real/ai.quorvane.docs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(application_id("ai.quorvane.docs", c.through, kUsual), id) << c.through;
  }
  // The usual folder reached through a link is the usual one too.
  EXPECT_EQ(application_id("ai.quorvane.docs", home.path() + "/folder", real + "/ai.quorvane.docs"),
            "ai.quorvane.docs");
  // A folder not made yet below a link: the link is followed as far as the path exists.
  EXPECT_EQ(
      application_id("ai.quorvane.docs", home.path() + "/parent/new/ai.quorvane.docs", kUsual),
      application_id("ai.quorvane.docs", real + "/new/ai.quorvane.docs", kUsual));
  EXPECT_NE(
      application_id("ai.quorvane.docs", home.path() + "/parent/new/ai.quorvane.docs", kUsual), id);
}

}  // namespace
}  // namespace qv
