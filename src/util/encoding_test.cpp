/*
 * Checks the small encoding helpers against tables of inputs: strict base64 decoding and an
 * encode/decode round trip, form-query parsing, millisecond timestamp formatting, RFC 3339
 * parsing, and the shape of generated ids.
 */
#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/form_query.h"
#include "util/ids.h"
#include "util/timestamp.h"

namespace qv {
namespace {

// Each invalid row breaks one strict rule: missing padding, nonzero discarded bits, white space,
// the URL-safe alphabet, padding mid-text, or too much padding.
TEST(Base64, StrictDecodingTable) {
  struct Case {
    const char* text;
    bool valid;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"AQ==", true, "\x01"},
      {"AQI=", true, "\x01\x02"},
      {"AQID", true, "\x01\x02\x03"},
      {"AQ", false, ""},     // no padding
      {"AR==", false, ""},   // unused bits set
      {"AQJ=", false, ""},   // unused bits set
      {"AQ=\n", false, ""},  // white space
      {"A Q==", false, ""},
      {"-_==", false, ""},      // URL-safe alphabet
      {"AQ==AQ==", false, ""},  // padding in the middle
      {"A===", false, ""},
      {"====", false, ""},
  };
  for (const auto& c : cases) {
    auto got = base64_decode_strict(c.text);
    EXPECT_EQ(got.has_value(), c.valid) << c.text;
    // Bytes are compared only when decoding gave a value, so a wrongly refused row reports once
    // instead of dereferencing nothing.
    if (got && c.valid) {
      EXPECT_EQ(*got, c.bytes) << c.text;
    }
  }
}

TEST(Base64, RoundTripsEveryLength) {
  std::string bytes;
  // Lengths 0 through 259 hit every remainder modulo 3 many times, and i*37 spreads the byte
  // values, high ones included.
  for (int i = 0; i < 260; ++i) {
    auto back = base64_decode_strict(base64_encode(bytes));
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(*back, bytes);
    bytes += static_cast<char>(i * 37);
  }
}

// "&&" gives an empty piece, which is skipped. "%ZZ" and a lone "%" stay literal. "%E0" is a lead
// byte with nothing after it, so it becomes U+FFFD. "=x" gives an empty name.
TEST(FormQuery, WhatwgParsing) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* query;
    Pairs pairs;
  } cases[] = {
      {"", {}},
      {"a=1&&b", {{"a", "1"}, {"b", ""}}},
      {"q=a+b%20c", {{"q", "a b c"}}},
      {"%76iew=trash", {{"view", "trash"}}},
      {"q=%ZZ", {{"q", "%ZZ"}}},
      {"q=%E0", {{"q", "\uFFFD"}}},
      {"q=%", {{"q", "%"}}},
      {"q=a=b", {{"q", "a=b"}}},
      {"=x", {{"", "x"}}},
      {"q=%C3%A9", {{"q", "\u00e9"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_form_urlencoded(c.query), c.pairs) << c.query;
}

TEST(Timestamp, FormatTruncatesToMilliseconds) {
  using namespace std::chrono;
  TimePoint base = sys_days{year{2026} / 12 / 16} + hours{12} + minutes{34} + seconds{56};
  // 999900 µs is 999.9 ms and comes out as .999, so the fraction is cut rather than rounded up
  // into the next second.
  EXPECT_EQ(format_timestamp(base + microseconds{999900}), "2026-12-16T12:34:56.999Z");
  EXPECT_EQ(format_timestamp(base), "2026-12-16T12:34:56.000Z");
  EXPECT_EQ(format_timestamp(TimePoint{}), "1970-01-01T00:00:00.000Z");
  // 24 is the length of "YYYY-MM-DDTHH:MM:SS.mmmZ".
  EXPECT_EQ(now_timestamp().size(), 24u);
}

TEST(Timestamp, ParsesRfc3339) {
  using namespace std::chrono;
  ParsedTime t = sys_days{year{2026} / 12 / 16} + hours{12};
  EXPECT_EQ(parse_rfc3339("9999-12-31T23:59:59Z"),
            ParsedTime(sys_days{year{9999} / 12 / 31} + hours{23} + minutes{59} + seconds{59}));
  EXPECT_EQ(parse_rfc3339("2026-12-16T12:00:00.000Z"), t);
  // A lower-case "t" is accepted, and 13:30 at +01:30 is the same instant as 12:00 UTC.
  EXPECT_EQ(parse_rfc3339("2026-12-16t13:30:00+01:30"), t);
  EXPECT_EQ(parse_rfc3339("2026-12-16T12:00:00.5Z"), t + milliseconds{500});
  // These are refused for: no time, no zone, a date that does not exist, an empty fraction, and
  // trailing text.
  for (const char* bad :
       {"", "yesterday", "2026-12-16", "2026-12-16T12:00:00", "2026-02-30T00:00:00Z",
        "2026-12-16T12:00:00.Z", "2026-12-16T12:00:00Zjunk"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

TEST(Ids, RandomVersion4Form) {
  std::string a = new_id("loc_"), b = new_id("loc_");
  EXPECT_NE(a, b);
  for (const std::string& id : {a, b, new_id("ver_")}) {
    // The 4-character prefix plus 32 hex digits.
    ASSERT_EQ(id.size(), 36u);
    for (char c : id.substr(4)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    // Digit 12 is the high nibble of byte 6, set to 4. Digit 16 is the high nibble of byte 8,
    // whose top bits 10 allow only 8, 9, a or b.
    EXPECT_EQ(id[4 + 12], '4') << id;                                          // the version digit
    EXPECT_NE(std::string("89ab").find(id[4 + 16]), std::string::npos) << id;  // the variant
  }
  EXPECT_EQ(a.substr(0, 4), "loc_");
}

}  // namespace
}  // namespace qv
