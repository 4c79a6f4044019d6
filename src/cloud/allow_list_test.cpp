/*
 * Table-driven tests of the allow list: each path or method is paired with the verdict it must
 * get, covering prefix edges, the untested query, traversal look-alikes and the method token
 * marks.
 */
#include "cloud/allow_list.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// One row of the path table: the path as given and whether it must be admitted.
struct PathCase {
  const char* path;
  bool allowed;
};

TEST(AllowList, PathsAreAdmittedOnlyUnderTheThreePrefixes) {
  const PathCase cases[] = {
      {"/api/docs-hub", true},
      {"/api/docs-hub/", true},
      {"/api/docs-hub/documents", true},
      {"/api/docs-hub/documents/doc_1/sync", true},
      {"/api/docs-hub/me/limits", true},
      {"/api/docs-hubx", false},
      {"/api/docs-hu", false},
      {"/api/service-chat/docs/turn", true},
      {"/api/service-chat/docs/turnaround", true},
      {"/api/service-chat/docs/tur", false},
      {"/users/me", true},
      {"/users/me/settings", true},
      {"/users/meta", true},
      {"/users/m", false},
      {"/auth/login", false},
      {"/auth/refresh", false},
      {"", false},
      {"?x=1", false},
      {"api/docs-hub/documents", false},   // no leading "/"
      {"/API/docs-hub/documents", false},  // prefixes are case-sensitive
      // The query is never tested.
      {"/api/docs-hub/documents?q=a b&x=../y", true},
      {"/api/docs-hub/documents?q=%2e%2e/\\", true},
      {"/api/docs-hub/documents?", true},
      // Traversal and its look-alikes before the "?".
      {"/api/docs-hub/../auth/refresh", false},
      {"/api/docs-hub/documents/..", false},
      {"/api/docs-hub/..?x", false},
      {"/api/docs-hub//documents", false},
      {"/api/docs-hub/documents\\x", false},
      {"/api/docs-hub/%2e%2e/auth", false},  // "%" is not an admitted character
      {"/api/docs-hub/%2F", false},
      {"/api/docs-hub/docu ments", false},
      {"/api/docs-hub/caf\xC3\xA9", false},
      {"/api/docs-hub/a#b", false},
      {"/api/docs-hub/a;b", false},
      {"/api/docs-hub/a.b_c-d/E9", true},
      {"/api/docs-hub/.hidden", true},  // a single dot is an admitted character
  };
  // Streaming the path into the failure message names the failing row, since all rows share one
  // test.
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_path(c.path), c.allowed) << "path: " << c.path;
  }
}

// The sv literal keeps the NUL inside the view. A plain const char* would stop at it and test
// "/api/docs-hub/a", which is admitted.
TEST(AllowList, EmbeddedNulIsRejected) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(is_allowed_path("/api/docs-hub/a\0b"sv));
}

TEST(AllowList, MethodTokens) {
  // "GÉT" holds non-ASCII bytes; "GET\r\n" and "GET\t" show that control characters end the token
  // too.
  const std::pair<const char*, bool> cases[] = {
      {"GET", true},      {"POST", true},     {"get", true},
      {"PaTcH", true},    {"X-CUSTOM", true}, {"!#$%&'*+-.^_`|~", true},
      {"M1", true},       {"", false},        {"GE T", false},
      {"GET\r\n", false}, {"G\"ET", false},   {"GET/", false},
      {"(GET)", false},   {"GÉT", false},     {"GET,POST", false},
      {"{x}", false},     {"a:b", false},     {"GET\t", false},
      {"@", false},
  };
  for (const auto& [method, valid] : cases) {
    EXPECT_EQ(is_method_token(method), valid) << "method: " << method;
  }
}

}  // namespace
}  // namespace qv
