// Which versions an upload replays, in which order, and the names they get in the account.
#include "upload/version_replay.h"

#include <gtest/gtest.h>

#include "upload/upload_testing.h"

namespace qv {
namespace {

using testing::ScopedTimeZone;

// Builds a Version with only the fields the replay functions read. Its default time is a UTC
// instant that shows as 12:34 under "UTC0" and 14:34 two hours ahead.
Version version(const std::string& id, bool is_auto, std::optional<std::string> name = {},
                const std::string& created_at = "2024-05-01T12:34:56.789Z") {
  Version v;
  v.id = id;
  v.is_auto = is_auto;
  v.name = std::move(name);
  v.created_at = created_at;
  return v;
}

// Reduces a result to its ids, so an order mismatch shows as two readable lists.
std::vector<std::string> ids(const std::vector<Version>& versions) {
  std::vector<std::string> out;
  for (const Version& v : versions) out.push_back(v.id);
  return out;
}

TEST(VersionChoice, NamedAlwaysAndTheNewestAutomaticOnesOldestFirst) {
  // Newest first, as the store lists them.
  const std::vector<Version> listed = {version("a1", true), version("n", false, "kept"),
                                       version("a2", true), version("a3", true)};
  struct Case {
    std::optional<int64_t> keep_auto;
    std::vector<std::string> replayed;
  };
  // Take keep_auto 2 as an example. The two newest automatic versions are a1 and a2, and the named
  // n is always kept. In list order that gives a1, n, a2, and reversed to oldest first it gives
  // a2, n, a1. INT64_MAX acts as "every automatic version" and INT64_MIN as "none".
  const Case cases[] = {
      {1, {"n", "a1"}},
      {0, {"n"}},
      {-5, {"n"}},
      {std::nullopt, {"a3", "a2", "n", "a1"}},
      {2, {"a2", "n", "a1"}},
      {INT64_MAX, {"a3", "a2", "n", "a1"}},
      {INT64_MIN, {"n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(choose_versions(listed, c.keep_auto)), c.replayed)
        << (c.keep_auto ? std::to_string(*c.keep_auto) : "none");
  }
  // An empty list gives an empty result, whatever the count.
  EXPECT_TRUE(choose_versions({}, 3).empty());
}

TEST(VersionName, TimeInTheLocalZone) {
  // In a POSIX TZ string the offset is what is added to local time to reach UTC, so "QVT-2" is two
  // hours ahead of UTC.
  ScopedTimeZone two_hours_ahead("QVT-2");
  const Version a = version("a", true);
  EXPECT_EQ(local_minute("2024-05-01T12:34:56.789Z"), "2024-05-01 14:34");
  EXPECT_EQ(version_name(a, "Saved {{when}} ({{when}})"),
            "Saved 2024-05-01 14:34 (2024-05-01 14:34)");
  // Across midnight, and an offset that is not UTC.
  EXPECT_EQ(local_minute("2023-12-31T23:59:59Z"), "2024-01-01 01:59");
  // 12:00 at +05:30 is 06:30 UTC, which shows as 08:30 two hours ahead.
  EXPECT_EQ(local_minute("2024-05-01T12:00:00+05:30"), "2024-05-01 08:30");
  {
    // Scoped zones nest: UTC applies inside this block only, and the check after it shows the
    // outer two-hour zone back in force.
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(version_name(a, "{{when}}"), "2024-05-01 12:34");
  }
  EXPECT_EQ(version_name(a, "{{when}}"), "2024-05-01 14:34");
}

TEST(VersionName, LabelTable) {
  ScopedTimeZone utc("UTC0");
  const std::string long_label(150, 'x');
  // 99 ASCII letters plus "é" (two bytes in UTF-8) make exactly 100 characters. The cut therefore
  // drops the whole time after the accented letter and keeps "é" intact, which shows the limit
  // counts characters rather than bytes.
  const std::string long_accented = std::string(99, 'e') + "é{{when}}";
  struct Case {
    Version v;
    std::string label;
    std::string name;
  };
  // A named version keeps its 150-character name uncut, and an empty name counts as no name. A
  // time that is not RFC 3339 goes in unchanged. In "{{when}{{when}}}" only the inner complete
  // placeholder matches, because replacement is a single pass.
  const Case cases[] = {
      {version("a", true), "No placeholder", "No placeholder"},
      {version("a", true), long_label, std::string(100, 'x')},
      {version("a", true), long_accented, std::string(99, 'e') + "é"},
      {version("n", false, std::string(150, 'n')), "label", std::string(150, 'n')},
      {version("n", false, ""), "L {{when}}", "L 2024-05-01 12:34"},
      {version("n", false, "Draft"), "L {{when}}", "Draft"},
      {version("a", true, {}, "yesterday"), "At {{when}}", "At yesterday"},
      // What replaced a placeholder is not searched again.
      {version("a", true, {}, "{{when}}"), "{{when}}!", "{{when}}!"},
      {version("a", true), "{{when}{{when}}}", "{{when}2024-05-01 12:34}"},
      {version("a", true), "", ""},
  };
  // The label is streamed so that a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(version_name(c.v, c.label), c.name) << c.label;
}

}  // namespace
}  // namespace qv
