/*
 * Checks the Reader against the bytes lib0 produces and consumes: integer decoding and its range
 * limits, sticky errors with offsets, Writer round trips, UTF-8 validation, skipping every kind of
 * any value, and UTF-16 lengths. Several cases build their input with the Writer, so they test
 * both sides at once.
 */
#include "crdt/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crdt/writer.h"

namespace qv::crdt {
namespace {

// Each int becomes one char, so values above 127 give the raw byte.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

TEST(Reader, VarUintAsLib0WritesIt) {
  struct Case {
    std::string in;
    std::uint64_t value;
  };
  // 1234567890 is 82 + 5·2^7 + 88·2^14 + 76·2^21 + 4·2^28. The last case is seven 0x7F groups and
  // then 0x0F, which is exactly 53 one bits.
  const std::vector<Case> cases = {
      {bytes({0x00}), 0},
      {bytes({0x7F}), 127},
      {bytes({0x80, 0x01}), 128},
      {bytes({0xD2, 0x85, 0xD8, 0xCC, 0x04}), 1234567890},
      {bytes({0x80, 0x80, 0x00}), 0},  // zero padding is read as lib0 reads it
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), kMaxSafeInteger},
  };
  for (const Case& c : cases) {
    Reader r(c.in);
    EXPECT_EQ(r.var_uint(), c.value);
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.at_end());
  }
}

TEST(Reader, BadIntegersFailWithTheirOffset) {
  struct Case {
    std::string in;
    std::string error;
  };
  // Each message gives the offset where the cursor stood when the read failed: 0 with no bytes, 1
  // after a lone continuation byte, and otherwise just past the byte whose bits went out of range.
  const std::vector<Case> cases = {
      {bytes({}), "unexpected end of update at byte 0"},
      {bytes({0x80}), "unexpected end of update at byte 1"},
      // 2^53: beyond what a JavaScript number holds exactly
      {bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10}), "integer out of range at byte 8"},
      {bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
       "integer out of range at byte 10"},
  };
  for (const Case& c : cases) {
    Reader r(c.in);
    EXPECT_EQ(r.var_uint(), 0u);
    EXPECT_EQ(r.error(), c.error);
    // Sticky: later reads fail too and return zero values.
    EXPECT_EQ(r.u8(), 0);
    // After an error the cursor is at the end, so bytes(0) has nothing to check and returns an
    // empty view, and the first message is kept.
    EXPECT_EQ(r.bytes(0).size(), 0u);
    EXPECT_EQ(r.error(), c.error);
  }
}

// The writer's side too: the bytes are what lib0's writeVarInt writes.
TEST(Reader, VarIntRoundTripsWithLib0Bytes) {
  struct Case {
    std::int64_t value;
    std::string encoded;
  };
  // The first byte carries only six value bits, so 63 fits in one byte while 64 needs a second:
  // 0x80, then 1 at shift 6.
  const std::vector<Case> cases = {
      {0, bytes({0x00})},
      {1, bytes({0x01})},
      {-1, bytes({0x41})},
      {63, bytes({0x3F})},
      {64, bytes({0x80, 0x01})},
      {-64, bytes({0xC0, 0x01})},
      {-1000000, bytes({0xC0, 0x89, 0x7A})},
      {static_cast<std::int64_t>(kMaxSafeInteger),
       bytes({0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F})},
  };
  for (const Case& c : cases) {
    Writer w;
    w.var_int(c.value);
    EXPECT_EQ(w.bytes(), c.encoded) << c.value;
    Reader r(c.encoded);
    EXPECT_EQ(r.var_int(), c.value);
    EXPECT_TRUE(r.ok() && r.at_end()) << c.value << " " << r.error();
  }
}

// Each bit pattern is written most significant byte first: four bytes for the float, eight for the
// double, and eight for the two's-complement -5.
TEST(Writer, NumbersAreBigEndianAsLib0WritesThem) {
  Writer w;
  w.float32(1.5f);
  w.float64(0.1);
  w.big_int64(-5);
  EXPECT_EQ(w.bytes(), bytes({0x3F, 0xC0, 0x00, 0x00, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99,
                              0x99, 0x9A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}));
}

TEST(Reader, StringsMustBeValidUtf8) {
  struct Case {
    std::string payload;
    bool valid;
  };
  // The byte-order-mark case shows that the reader returns a leading BOM as part of the text
  // rather than dropping it.
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"\xEF\xBB\xBF"
       "bom kept",
       true},
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // an encoded surrogate
      {"\xF0\x9F\x98", false},      // cut short
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    Writer w;
    w.var_string(c.payload);
    Reader r(w.bytes());
    std::string_view s = r.var_string();
    EXPECT_EQ(r.ok(), c.valid) << testing::PrintToString(c.payload);
    if (c.valid) {
      EXPECT_EQ(s, c.payload);
    }
  }
}

// 2^50 takes eight varuint bytes, so the failure is reported at byte 8, where only the three bytes
// of "abc" remain.
TEST(Reader, LengthBeyondTheBytesFailsWithoutAllocating) {
  Writer w;
  w.var_uint(std::uint64_t{1} << 50);
  w.raw("abc");
  Reader r(w.bytes());
  r.var_bytes();
  EXPECT_EQ(r.error(), "unexpected end of update at byte 8");
}

// Each skip_any call must consume exactly one top-level value. The object counts as one together
// with its nested keys and values, and the kTrue written after it proves the cursor stopped at the
// object's end.
TEST(Reader, SkipsEveryKindOfAnyValue) {
  Writer w;
  auto tag = [&](AnyTag t) { w.u8(static_cast<std::uint8_t>(t)); };
  tag(AnyTag::kUndefined);
  tag(AnyTag::kNull);
  tag(AnyTag::kInteger), w.var_int(-70000);
  tag(AnyTag::kFloat32), w.float32(1.5f);
  tag(AnyTag::kFloat64), w.float64(0.1);
  tag(AnyTag::kBigInt), w.big_int64(-5);
  tag(AnyTag::kFalse);
  tag(AnyTag::kTrue);
  tag(AnyTag::kString), w.var_string("s\xC3\xA9");
  tag(AnyTag::kUint8Array), w.var_bytes("\x01\x02");
  // {"a": [1, {}], "b": []}
  tag(AnyTag::kObject), w.var_uint(2);
  w.var_string("a"), tag(AnyTag::kArray), w.var_uint(2);
  tag(AnyTag::kInteger), w.var_int(1);
  tag(AnyTag::kObject), w.var_uint(0);
  w.var_string("b"), tag(AnyTag::kArray), w.var_uint(0);
  tag(AnyTag::kTrue);  // after the object

  const std::vector<AnyTag> expected = {
      AnyTag::kUndefined, AnyTag::kNull,       AnyTag::kInteger, AnyTag::kFloat32,
      AnyTag::kFloat64,   AnyTag::kBigInt,     AnyTag::kFalse,   AnyTag::kTrue,
      AnyTag::kString,    AnyTag::kUint8Array, AnyTag::kObject,  AnyTag::kTrue,
  };
  Reader r(w.bytes());
  for (AnyTag t : expected) EXPECT_EQ(r.skip_any(), t);
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r.at_end());
}

// Valid tags run from 116 to 127. The error offset is 1 because the tag byte has already been
// read.
TEST(Reader, RefusesUnknownAnyTags) {
  for (int t : {0, 115, 128, 255}) {
    Reader r(bytes({t}));
    r.skip_any();
    EXPECT_EQ(r.error(), "unknown any type " + std::to_string(t) + " at byte 1");
  }
}

// 200000 nested one-element arrays would need that many recursive calls; the Reader keeps them in
// a vector instead.
TEST(Reader, DeepNestingNeedsNoStack) {
  Writer w;
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    w.u8(static_cast<std::uint8_t>(AnyTag::kArray));
    w.var_uint(1);
  }
  w.u8(static_cast<std::uint8_t>(AnyTag::kNull));
  Reader r(w.bytes());
  EXPECT_EQ(r.skip_any(), AnyTag::kArray);
  EXPECT_TRUE(r.ok() && r.at_end());

  // A huge element count ends at the end of the bytes, not in a loop or an allocation.
  Writer huge;
  huge.u8(static_cast<std::uint8_t>(AnyTag::kArray));
  huge.var_uint(std::uint64_t{1} << 52);
  huge.u8(static_cast<std::uint8_t>(AnyTag::kNull));
  Reader h(huge.bytes());
  h.skip_any();
  // The tag byte plus eight count bytes puts the null at offset 9, so the second element's tag
  // hits the end at byte 10.
  EXPECT_EQ(h.error(), "unexpected end of update at byte 10");
}

// Two- and three-byte sequences count one unit each. The skin-tone pair is two four-byte
// sequences, hence 4.
TEST(Reader, Utf16LengthCountsCodeUnits) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA9\xE4\xB8\xAD"), 2u);  // é中
  EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80"
                         "b"),
            4u);                                                    // a😀b
  EXPECT_EQ(utf16_length("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 4u);  // 👍🏽
}

}  // namespace
}  // namespace qv::crdt
