// The application id a program registers on the session bus: one per data folder.
#include "shell/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
