/*
 * Checks the page rules with tables of cases. Each test loops over input and expected pairs and
 * streams the input into the failure message, so a failing row names itself. The cases cover near
 * misses of the app origin, the scheme's case, empty hosts, raw and escaped control or space
 * characters, the form the opener launches, and where script hashes land in a policy.
 */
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
  // Refused as near misses: the origin without the "/" after it, a longer host that only begins
  // with "localhost", and an explicit port.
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
    std::string address;
    bool allowed;
  };
  // Rows holding a NUL are built with explicit lengths (8 + 11 + 1 + 3 = 23, and 8 + 1 + 11 + 1 =
  // 21), since a plain literal would stop at the NUL. An escape such as "%0A" passes in the path,
  // where it stays escaped, but not in the host.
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
      // Control characters and white space anywhere, also where the host's escapes would put
      // them.
      {"https://example.com/\n--new-window\r\n", false},
      {std::string("https://example.com/\0zz", 23), false},
      {std::string("https://\0example.com/", 21), false},
      {"https://ex ample.com/", false},
      {"https://example.com/a b", false},
      {"https://example.com/\t", false},
      {"https://example.com/\x7f", false},
      {"https://example.com/\xc2\x85", false},      // U+0085, a C1 control
      {"https://example.com/\xc2\xa0", false},      // U+00A0, no-break space
      {"https://example.com/\xe2\x80\xa8", false},  // U+2028, line separator
      {"mailto:someone@example.com\n", false},
      {"https://ex%20ample.com/", false},
      {"https://ex%0Aample.com/", false},
      {"https://example.com/\xff", false},  // not UTF-8
      {"https://example.com/%zz", false},   // an escape that cannot be read
      {"https://example.com/%0A", true},    // the address's own escapes stay as written
  };
  for (const Case& c : cases) EXPECT_EQ(opener_allows(c.address), c.allowed) << c.address;
}

TEST(PageRules, TheOpenerLaunchesTheAddressAsWrittenAgain) {
  // The scheme is lower-cased but the host keeps its case, an empty path becomes "/", port 443 is
  // dropped while "%2F" in the path stays, and a non-ASCII host and path come out in ASCII form.
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.com/page?q=1#top", "https://example.com/page?q=1#top"},
      {"HTTPS://EXAMPLE.COM", "https://EXAMPLE.COM/"},
      {"https://example.com:443/a%2Fb", "https://example.com/a%2Fb"},
      {"https://\xe4\xbe\x8b\xe3\x81\x88.jp/\xe3\x83\x91", "https://xn--r8jz45g.jp/%E3%83%91"},
      {"MAILTO:someone@example.com?subject=Hi%20there",
       "mailto:someone@example.com?subject=Hi%20there"},
  };
  for (const auto& [address, launched] : cases) {
    // value_or turns a refusal into a visible mismatch rather than an empty optional.
    EXPECT_EQ(opener_address(address).value_or("(refused)"), launched) << address;
  }
  // An escape in the host that would change where the address leads once written again.
  EXPECT_EQ(opener_address("https://exa%2Fmple.com/x"), std::nullopt);
}

TEST(PageRules, ScriptHashesGoAfterTheScriptSources) {
  // The hashes go after the existing script-src sources, in order. A policy without script-src, or
  // an empty hash list, leaves the policy unchanged.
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
