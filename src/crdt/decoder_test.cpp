/*
 * Tests decoding against hand-built updates. One section holding a struct of every content kind
 * must decode with the expected clocks, lengths, origins and parents. Every truncation of that
 * update must fail. Each malformed case must fail with an exact message naming the byte where
 * decoding stopped, and the two-byte empty update must validate.
 */
#include "crdt/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crdt/crdt.h"
#include "crdt/updates_testing.h"
#include "util/result_testing.h"

namespace qv::crdt {
namespace {

using testing::item;
using testing::Section;
using testing::string_item;
using testing::update;

// Lets a test write a content body with a captureless lambda and get back its bytes.
std::string encoded(void (*write)(Writer&)) {
  Writer w;
  write(w);
  return w.bytes();
}

// One struct of every kind, as client 5 starting at clock 10.
std::vector<std::string> every_kind() {
  // Each clock follows from the lengths before it: deleted 3, JSON 2, string 3 since the emoji is
  // a surrogate pair, any 3, GC 4, Skip 6, and 1 for each of the rest.
  return {
      item({ContentRef::kDeleted, testing::deleted_content(3)}),
      item({ContentRef::kJson, encoded([](Writer& w) {
              w.var_uint(2);
              w.var_string("{\"a\":[1]}");
              // The bare word undefined is accepted as a JSON element.
              w.var_string("undefined");
            })}),
      item({ContentRef::kBinary, encoded([](Writer& w) { w.var_bytes("\x01\x02"); })}),
      string_item("a\xF0\x9F\x98\x80", Id{5, 15}),  // a😀 after the binary item
      item({ContentRef::kEmbed, encoded([](Writer& w) { w.var_string("{\"image\":\"x.png\"}"); }),
            Id{5, 18}}),
      item({ContentRef::kFormat, encoded([](Writer& w) {
              w.var_string("bold");
              w.var_string("true");
            }),
            Id{5, 19}, Id{7, 0}}),
      item({ContentRef::kType, encoded([](Writer& w) {
              w.var_uint(static_cast<std::uint64_t>(TypeRef::kXmlElement));
              w.var_string("paragraph");
            }),
            std::nullopt, std::nullopt, "x"}),
      item({ContentRef::kType,
            encoded([](Writer& w) { w.var_uint(static_cast<std::uint64_t>(TypeRef::kMap)); }),
            std::nullopt, std::nullopt, "m", "key"}),
      item({ContentRef::kAny, testing::any_ints({1, -2, 300})}),
      item({ContentRef::kDoc, encoded([](Writer& w) {
              w.var_string("guid-1");
              // The options must be a real value: an empty object passes where null or undefined
              // would fail.
              w.u8(static_cast<std::uint8_t>(AnyTag::kObject));
              w.var_uint(0);
            })}),
      testing::gc_struct(4),
      testing::skip_struct(6),
  };
}

TEST(Decoder, ReadsEveryKindOfStruct) {
  // Deletions may name clients that have no structs, like client 9.
  std::string u = update({{5, 10, every_kind()}}, {{5, 11, 2}, {5, 30, 1}, {9, 0, 4}});
  auto d = decode_update(u);
  ASSERT_TRUE(d.ok()) << d.error().message;
  struct Want {
    ContentRef ref;
    std::uint64_t clock, length;
    bool has_parent;
  };
  // Only items with neither origin have a parent. The string, embed and format items point to the
  // struct before them, so they report none, and GC and Skip carry neither.
  const std::vector<Want> want = {
      {ContentRef::kDeleted, 10, 3, true}, {ContentRef::kJson, 13, 2, true},
      {ContentRef::kBinary, 15, 1, true},  {ContentRef::kString, 16, 3, false},
      {ContentRef::kEmbed, 19, 1, false},  {ContentRef::kFormat, 20, 1, false},
      {ContentRef::kType, 21, 1, true},    {ContentRef::kType, 22, 1, true},
      {ContentRef::kAny, 23, 3, true},     {ContentRef::kDoc, 26, 1, true},
      {ContentRef::kGC, 27, 4, false},     {ContentRef::kSkip, 31, 6, false},
  };
  ASSERT_EQ(d->structs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const StructView& s = d->structs[i];
    EXPECT_EQ(s.ref, want[i].ref) << i;
    EXPECT_EQ(s.id, (Id{5, want[i].clock})) << i;
    EXPECT_EQ(s.length, want[i].length) << i;
    EXPECT_EQ(s.has_parent, want[i].has_parent) << i;
  }
  EXPECT_EQ(testing::text_of(d->structs[3]), "a\xF0\x9F\x98\x80");
  // Origin 15 is the binary item's unit, while the string itself starts at 16.
  EXPECT_EQ(d->structs[3].origin, (Id{5, 15}));
  // The format item's right origin names client 7, so origins may point to other clients.
  EXPECT_EQ(d->structs[5].right_origin, (Id{7, 0}));
  ASSERT_EQ(d->deletes.size(), 3u);
  EXPECT_EQ(d->deletes[2].client, 9u);
  EXPECT_EQ(d->deletes[2].length, 4u);
  EXPECT_QV_OK(validate_update(u));
}

TEST(Decoder, EveryCutShortUpdateFails) {
  std::string u = update({{5, 10, every_kind()}}, {{5, 11, 2}});
  // Every length from zero up to one short of the whole must fail, so no prefix decodes as a
  // smaller valid update.
  for (std::size_t n = 0; n < u.size(); ++n) {
    EXPECT_FALSE(validate_update(u.substr(0, n)).ok()) << n;
  }
}

TEST(Decoder, RefusesBadUpdatesWithAMessage) {
  // Wraps one item of the given kind as client 1's only struct, at clock 0.
  auto content = [](ContentRef ref, void (*write)(Writer&)) {
    return update({{1, 0, {item({ref, encoded(write)})}}});
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  };
  std::string bad_root = update({{1,
                                  0,
                                  {item({ContentRef::kString, testing::string_content("a"),
                                         std::nullopt, std::nullopt, "\xFF"})}}});
  // Each expected message ends with the byte offset the reader had reached when it failed.
  // Trailing bytes, for instance, fail at byte 2 because the empty update is two zero bytes.
  const std::vector<Case> cases = {
      {"zero bytes", "", "empty update"},
      {"unknown content ref", update({{1, 0, {item({static_cast<ContentRef>(11), ""})}}}),
       "unknown content ref 11 at byte 8"},
      {"unknown type ref", content(ContentRef::kType, [](Writer& w) { w.var_uint(7); }),
       "unknown type ref 7 at byte 9"},
      {"XmlElement without its name", content(ContentRef::kType, [](Writer& w) { w.var_uint(3); }),
       "unexpected end of update at byte 10"},
      {"sub-document without options",
       content(ContentRef::kDoc,
               [](Writer& w) {
                 w.var_string("g");
                 w.u8(static_cast<std::uint8_t>(AnyTag::kNull));
               }),
       "sub-document options missing at byte 11"},
      {"format value not JSON",
       content(ContentRef::kFormat,
               [](Writer& w) {
                 w.var_string("bold");
                 w.var_string("yes");
               }),
       "invalid JSON text at byte 17"},
      {"JSON element not JSON",
       content(ContentRef::kJson,
               [](Writer& w) {
                 w.var_uint(1);
                 w.var_string("{");
               }),
       "invalid JSON text at byte 11"},
      {"string longer than the update",
       content(ContentRef::kString, [](Writer& w) { w.var_uint(std::uint64_t{1} << 40); }),
       "unexpected end of update at byte 14"},
      {"root name not UTF-8", bad_root, "invalid UTF-8 in a string at byte 8"},
      {"clock past 2^53", update({{1, 10, {testing::gc_struct(kMaxSafeInteger - 5)}}}),
       "clock out of range at byte 13"},
      {"deleted range past 2^53", update({}, {{1, kMaxSafeInteger, 1}}),
       "deleted range out of range at byte 13"},
      {"trailing bytes", update({}) + "x", "trailing bytes after the delete set at byte 2"},
  };
  for (const Case& c : cases) {
    // Every case goes through validate_update, which runs the same scan as decode_update.
    Status s = validate_update(c.bytes);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.error().message, c.error) << c.name;
  }
}

// Each zero is a count: no sections, then no delete-set clients.
TEST(Decoder, TheEmptyUpdateIsValid) {
  // What an empty document encodes as: no structs, no deletions.
  EXPECT_QV_OK(validate_update(std::string("\0\0", 2)));
}

}  // namespace
}  // namespace qv::crdt
