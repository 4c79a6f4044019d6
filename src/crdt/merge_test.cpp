/*
 * Tests merge_updates by building small updates with the testing helpers, merging them and
 * decoding the result. The cases cover joining structs that continue each other, which input wins
 * shared clocks, gaps turning into Skip structs, cutting content where a later run starts, delete
 * set union, client order, re-merging a merge, and error messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crdt/crdt.h"
#include "crdt/decoder.h"
#include "crdt/updates_testing.h"
#include "util/result_testing.h"

namespace qv::crdt {
namespace {

using testing::item;
using testing::ItemSpec;
using testing::Section;
using testing::string_item;
using testing::text_of;
using testing::update;

constexpr std::uint64_t kClient = 42;

// A merge's bytes and their decoding (whose views point into the bytes).
struct Merged {
  // Moving a std::string can move its bytes, because short strings live inside the object, and
  // that would leave the views in update dangling. The unique_ptr keeps the bytes at one address
  // while Merged is moved.
  std::unique_ptr<std::string> bytes;
  DecodedUpdate update;
};

Merged merged(const std::vector<std::string>& inputs) {
  std::vector<std::string_view> views(inputs.begin(), inputs.end());
  auto m = merge_updates(views);
  EXPECT_TRUE(m.ok()) << m.error().message;
  // After a failed merge, the two zero bytes that an empty merge returns are decoded instead, so
  // only the failed expectation is reported.
  Merged out{std::make_unique<std::string>(m.ok() ? *m : std::string("\0\0", 2)), {}};
  auto d = decode_update(*out.bytes);
  EXPECT_TRUE(d.ok()) << d.error().message;
  if (d.ok()) out.update = *d;
  return out;
}

// Sums struct lengths, so a test can check that joining neither loses nor doubles a unit.
std::uint64_t units(const DecodedUpdate& d) {
  std::uint64_t n = 0;
  for (const StructView& s : d.structs) n += s.length;
  return n;
}

// One struct of kClient at `clock`.
std::string one(std::uint64_t clock, std::string s) { return update({{kClient, clock, {s}}}); }

TEST(Merge, JoinsWhatContinuesThePreviousStruct) {
  // The second struct's origin points here; that origin is what lets it continue "ab".
  const Id last{kClient, 1};  // last unit of the first struct, "ab" at clock 0
  struct Case {
    std::string name;
    std::string first;
    std::string second;  // at clock 2
    std::size_t structs;
  };
  auto any = [](std::vector<int> v, std::optional<Id> origin) {
    return item({ContentRef::kAny, testing::any_ints(v), origin});
  };
  auto deleted = [](std::uint64_t n, std::optional<Id> origin) {
    return item({ContentRef::kDeleted, testing::deleted_content(n), origin});
  };
  std::string format = item({ContentRef::kFormat,
                             std::string("\x04"
                                         "bold\x04true",
                                         10),
                             last});
  // In these cases structs join only when the content kind matches, the second's origin is the
  // first's last unit, and both have the same right origin. GC structs join without an origin, and
  // format items never join.
  const std::vector<Case> cases = {
      {"string after string", string_item("ab"), string_item("cd", last), 1},
      {"any after any", any({1, 2}, std::nullopt), any({3}, last), 1},
      {"deleted after deleted", deleted(2, std::nullopt), deleted(5, last), 1},
      {"GC after GC", testing::gc_struct(2), testing::gc_struct(3), 1},
      {"another right origin", string_item("ab", std::nullopt, Id{7, 0}),
       string_item("cd", last, Id{7, 1}), 2},
      {"right origin only on one", string_item("ab"), string_item("cd", last, Id{7, 1}), 2},
      {"origin elsewhere", string_item("ab"), string_item("cd", Id{kClient, 0}), 2},
      {"no origin", string_item("ab"), string_item("cd"), 2},
      {"other content", string_item("ab"), any({3}, last), 2},
      {"format items stay apart", string_item("ab"), format, 2},
      {"item after GC", testing::gc_struct(2), string_item("cd", last), 2},
  };
  for (const Case& c : cases) {
    std::string first = one(0, c.first);
    std::string second = one(2, c.second);
    Merged m = merged({first, second});
    EXPECT_EQ(m.update.structs.size(), c.structs) << c.name;
    // Whether or not the structs join, the merge holds exactly the units of both inputs.
    EXPECT_EQ(units(m.update), units(*decode_update(first)) + units(*decode_update(second)))
        << c.name;
  }
  Merged text = merged({one(0, string_item("ab")), one(2, string_item("cd", last))});
  ASSERT_EQ(text.update.structs.size(), 1u);
  EXPECT_EQ(text_of(text.update.structs[0]), "abcd");
  EXPECT_EQ(text.update.structs[0].length, 4u);
}

TEST(Merge, EachUnitComesFromTheFirstInputThatReachesIt) {
  // The same ids with different text, so that the chosen input shows.
  std::string abc = one(0, string_item("abc"));
  std::string xy = one(0, string_item("XY"));
  std::string later = one(1, string_item("QRST", Id{kClient, 0}));
  struct Case {
    std::vector<std::string> inputs;
    std::string text;
  };
  // In {xy, abc}, both runs start at 0, so the earlier input XY wins clocks 0 and 1. Only clock 2
  // of abc is still missing, so it is cut from there.
  const std::vector<Case> cases = {
      {{abc, xy}, "abc"},          {{xy, abc}, "XYc"},  // "c" cut out of the later "abc"
      {{later, abc}, "abcST"},  // "QRST" waits for clock 0, then gives only what is new
      {{abc, later, xy}, "abcST"}, {{abc, abc, abc}, "abc"},
  };
  for (const Case& c : cases) {
    Merged m = merged(c.inputs);
    std::string text;
    for (const StructView& s : m.update.structs) text += text_of(s);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(m.update.structs.size(), 1u) << c.text;  // the cut remainder continues the text
  }
}

TEST(Merge, AGapBecomesASkip) {
  // "ab" covers clocks 0-1. Then the run starting at 5 is past done = 2, so a Skip of 5 - 2 = 3
  // fills clocks 2-4.
  Merged md = merged({one(5, string_item("cd", Id{kClient, 4})), one(0, string_item("ab"))});
  const DecodedUpdate& d = md.update;
  ASSERT_EQ(d.structs.size(), 3u);
  EXPECT_EQ(d.structs[1].ref, ContentRef::kSkip);
  EXPECT_EQ(d.structs[1].id, (Id{kClient, 2}));
  EXPECT_EQ(d.structs[1].length, 3u);
  EXPECT_EQ(d.structs[2].id, (Id{kClient, 5}));

  // Nothing from clock 0: the section starts where the first struct does.
  Merged ma = merged({one(5, string_item("cd", Id{kClient, 4}))});
  const DecodedUpdate& alone = ma.update;
  ASSERT_EQ(alone.structs.size(), 1u);
  EXPECT_EQ(alone.structs[0].id, (Id{kClient, 5}));

  // An input's own Skip leaves a gap that another input can fill.
  std::string skipping =
      update({{kClient,
               0,
               {string_item("a"), testing::skip_struct(2), string_item("d", Id{kClient, 2})}}});
  // Runs sorted by start are a (0), bc (1-2) and d (3). Each one's origin is the previous unit, so
  // they join into one struct.
  Merged mf = merged({skipping, one(1, string_item("bc", Id{kClient, 0}))});
  const DecodedUpdate& filled = mf.update;
  std::string text;
  for (const StructView& s : filled.structs) text += text_of(s);
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(filled.structs.size(), 1u);
}

TEST(Merge, CutsStringsByUtf16CodeUnits) {
  struct Case {
    std::string held;   // clocks 0.. as an earlier input holds them
    std::string whole;  // the whole item, from clock 0
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a\xC3\xA9",
       "a\xC3\xA9\xE4\xB8\xAD"
       "b",
       "a\xC3\xA9\xE4\xB8\xAD"
       "b"},
      {"a\xF0\x9F\x98\x80",
       "a\xF0\x9F\x98\x80"
       "b",
       "a\xF0\x9F\x98\x80"
       "b"},
      // Cut between the halves of 😀: the orphaned low half becomes U+FFFD, as in Yjs.
      {"a\xEF\xBF\xBD",
       "a\xF0\x9F\x98\x80"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    // The earlier input covers as many clocks as held has UTF-16 units, so the whole item is cut
    // at that count. In the last case held is two units long, which puts the cut inside the
    // two-unit character at clock 1.
    Merged md = merged({one(0, string_item(c.held)), one(0, string_item(c.whole))});
    const DecodedUpdate& d = md.update;
    ASSERT_EQ(d.structs.size(), 1u);
    EXPECT_EQ(text_of(d.structs[0]), c.text);
  }
}

TEST(Merge, CutsAnyContentByElements) {
  // The kept struct covers [1,2] from the first input and [3,4] cut from the second. Its content
  // must match a fresh encoding of four elements, so the element count is rewritten.
  Merged md = merged({one(0, item({ContentRef::kAny, testing::any_ints({1, 2})})),
                      one(0, item({ContentRef::kAny, testing::any_ints({1, 2, 3, 4})}))});
  const DecodedUpdate& d = md.update;
  ASSERT_EQ(d.structs.size(), 1u);
  EXPECT_EQ(d.structs[0].length, 4u);
  std::string want = testing::any_ints({1, 2, 3, 4});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.structs[0].content),
                        static_cast<std::size_t>(d.structs[0].end - d.structs[0].content)),
            want);
}

TEST(Merge, AMapEntryKeepsItsParentWhenContinued) {
  ItemSpec entry{ContentRef::kAny, testing::any_ints({1}), std::nullopt, std::nullopt, "m", "k"};
  ItemSpec longer = entry;
  longer.content = testing::any_ints({1, 2});
  // Both entries start at 0, so the entry wins clock 0 and the longer one continues it from clock
  // 1. The joined struct keeps the parent and key of the first.
  Merged md = merged({one(0, item(entry)), one(0, item(longer))});
  const DecodedUpdate& d = md.update;
  ASSERT_EQ(d.structs.size(), 1u);
  EXPECT_TRUE(d.structs[0].has_parent);
  EXPECT_TRUE(d.structs[0].info & kHasParentSub);
  EXPECT_EQ(d.structs[0].length, 2u);
}

TEST(Merge, UnitesDeleteSets) {
  // Client 3 sorts to {0,1},{1,2},{5,2},{6,3},{10,1}. {0,1} and {1,2} touch, giving {0,3}; {6,3}
  // overlaps {5,2} and gives length max(2, 6+3-5) = 4. {10,1} starts after 5+4 = 9 and stays
  // separate, and client 9's {4,0} is dropped as empty.
  Merged md = merged({
      update({}, {{3, 5, 2}, {3, 0, 1}, {9, 4, 0}}),
      update({}, {{9, 1, 1}, {3, 1, 2}, {3, 10, 1}, {3, 6, 3}}),
  });
  const DecodedUpdate& d = md.update;
  std::vector<std::vector<std::uint64_t>> got;
  for (const DeleteRange& r : d.deletes) got.push_back({r.client, r.clock, r.length});
  // Higher clients first; sorted, overlapping and touching ranges joined, empty ones dropped.
  const std::vector<std::vector<std::uint64_t>> want = {
      {9, 1, 1}, {3, 0, 3}, {3, 5, 4}, {3, 10, 1}};
  EXPECT_EQ(got, want);
}

TEST(Merge, UnitesLargeDeleteBlocksSortedOrNot) {
  // Blocks this large are read again from their bytes when sorted, copied out when not.
  std::vector<DeleteRange> reversed, sorted;
  // The reversed ranges {4k,2} descend, and each sorted range {4k+2,1} touches one of them, giving
  // {4k,3}. The next one starts at 4k+4, past 4k+3, so neighbours stay apart. The third input's
  // {81,1} starts after 79, where the last joined range ends.
  for (std::uint64_t k = 20; k-- > 0;) reversed.push_back({5, 4 * k, 2});
  for (std::uint64_t k = 0; k < 20; ++k) sorted.push_back({5, 4 * k + 2, 1});
  for (const auto& inputs : {std::vector<std::string>{update({}, reversed), update({}, sorted)},
                             std::vector<std::string>{update({}, sorted), update({}, reversed),
                                                      update({}, {{5, 81, 1}})}}) {
    Merged m = merged(inputs);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (const DeleteRange& r : m.update.deletes) got.push_back({r.clock, r.length});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want;
    for (std::uint64_t k = 0; k < 20; ++k) want.push_back({4 * k, 3});
    if (inputs.size() == 3) want.push_back({81, 1});
    EXPECT_EQ(got, want);
  }
}

TEST(Merge, WritesHigherClientsFirst) {
  // Clients 3 and 10 come from one input and 7 from another, yet the output is ordered by client
  // alone.
  Merged md = merged({update({{3, 0, {string_item("a")}}, {10, 0, {string_item("b")}}}),
                      update({{7, 0, {string_item("c")}}})});
  const DecodedUpdate& d = md.update;
  std::vector<std::uint64_t> clients;
  for (const StructView& s : d.structs) clients.push_back(s.id.client);
  EXPECT_EQ(clients, (std::vector<std::uint64_t>{10, 7, 3}));
}

TEST(Merge, MergingAMergeChangesNothing) {
  // The inputs overlap, leave gaps, delete a range and hold a deleted item. A second merge of the
  // result alone must give the same bytes.
  std::vector<std::string> inputs = {
      one(0, string_item("ab")), one(2, string_item("cd", Id{kClient, 1})),
      one(6, string_item("g", Id{kClient, 5})), update({}, {{kClient, 1, 2}}),
      one(4, item({ContentRef::kDeleted, testing::deleted_content(2), Id{kClient, 3}}))};
  std::vector<std::string_view> views(inputs.begin(), inputs.end());
  auto once = merge_updates(views);
  ASSERT_QV_OK(once);
  auto twice = merge_updates({*once});
  ASSERT_QV_OK(twice);
  EXPECT_EQ(*twice, *once);
}

TEST(Merge, FailsWithTheBadInputsNumber) {
  std::string good = one(0, string_item("a"));
  // The second input is cut after five bytes, and the error names it by its index in the list.
  auto bad = merge_updates({good, std::string_view(good).substr(0, 5)});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "update 1: unexpected end of update at byte 5");
  auto empty = merge_updates({"", good});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message, "update 0: empty update");
}

TEST(Merge, NothingMergesIntoTheEmptyUpdate) {
  // With no inputs, both counts are zero: no client sections and no delete sets.
  auto m = merge_updates({});
  ASSERT_QV_OK(m);
  EXPECT_EQ(*m, std::string("\0\0", 2));
}

}  // namespace
}  // namespace qv::crdt
