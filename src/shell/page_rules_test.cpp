#include "shell/page_rules.h"

#include <gtest/gtest.h>

#include <array>

namespace qv {
namespace {

TEST(PageRules, OnlyTheAppsOwnPageMayCall) {
  struct Case {
    const char* uri;
    bool app;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"app://localhost/#/d/loc_1", true},
      {"app://localhost", false},
      {"app://localhost.example.com/index.html", false},
      {"app://localhost:8080/index.html", false},
      {"app://evil/index.html", false},
      {"https://localhost/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_page(c.uri), c.app) << c.uri;
}

TEST(PageRules, OpenerScopeIsHttpsWithAHostOrMailto) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/page?q=1", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"HtTpS://example.com", true},
      {"https://user@example.com:8443/x", true},
      {"https://[::1]/", true},
      {"mailto:someone@example.com", true},
      {"MAILTO:someone@example.com", true},
      {"http://example.com/", false},
      {"tel:+15550100", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"https://user@/", false},
      {"javascript:alert(1)", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opener_allows(c.address), c.allowed) << c.address;
}

TEST(PageRules, ScriptHashesGoAfterTheScriptSources) {
  const std::array<std::string_view, 2> hashes = {"'sha256-AAA='", "'sha256-BBB='"};
  EXPECT_EQ(
      policy_with_script_hashes(
          "default-src 'self'; script-src 'self'; style-src 'self'; object-src 'none'", hashes),
      "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; style-src 'self'; "
      "object-src 'none'");
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'", hashes), "default-src 'self'");
  EXPECT_EQ(policy_with_script_hashes("script-src 'self'", {}), "script-src 'self'");
}

}  // namespace
}  // namespace qv
