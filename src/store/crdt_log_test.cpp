/*
 * Tests for the sync and load routes, run through a TestStore and checked against the stored rows
 * with direct SQL. Updates are built by typed and char_update as one-character string items
 * chained by their origins. text_in reads the text back out of a returned or stored state, so
 * tests can check content after merges without comparing bytes. The tests cover request
 * validation, sequence numbering of appends, empty updates, trashed documents, step failures that
 * must leave the store unchanged, and compaction once the log passes 300 rows, including the reset
 * answer for callers behind the base.
 */
#include "store/crdt_log.h"

#include <gtest/gtest.h>

#include "crdt/decoder.h"
#include "crdt/updates_testing.h"
#include "store/store_testing.h"
#include "util/base64.h"

namespace qv {
namespace {

using testing::error_code;
using testing::TestStore;

// Characters typed one after another at the end of the root text "t" by `client`, from `clock`
// on: one update each.
std::vector<std::string> typed(uint64_t client, uint64_t clock, std::string_view text) {
  using crdt::testing::Section;
  using crdt::testing::string_item;
  std::vector<std::string> updates;
  for (char c : text) {
    std::optional<crdt::Id> origin;
    // Only a character at clock 0 has no origin. Each later one points at the same client's
    // previous clock, so typed(1, 300, "!") continues a text whose last character sits at {1,
    // 299}.
    if (clock > 0) origin = crdt::Id{client, clock - 1};
    updates.push_back(
        crdt::testing::update({Section{client, clock, {string_item({&c, 1}, origin)}}}));
    ++clock;
  }
  return updates;
}

std::string char_update(uint64_t client, uint64_t clock, char c) {
  // The single update of typed for one character: char_update(1, 1, 'b') has id {1, 1} and origin
  // {1, 0}, so it follows char_update(1, 0, 'a').
  return typed(client, clock, {&c, 1})[0];
}

// The text of the root text "t" in a stored state (base64, as the store answers it), read from the
// state's own bytes: string items chained by their origins, each following the character it was
// typed after. Enough for text typed at the end, with no deletions; anything else gives a text
// that says so.
std::string text_in(const Json& state) {
  // The store answers states in base64, so a state is decoded strictly before it is read.
  std::optional<std::string> bytes = base64_decode_strict(state.get<std::string>());
  if (!bytes) return "<not base64>";
  // A document with no content has the state "", which reads as the empty text.
  if (bytes->empty()) return "";
  auto decoded = crdt::decode_update(*bytes);
  if (!decoded.ok()) return "<" + decoded.error().message + ">";
  if (!decoded->deletes.empty()) return "<deletions>";
  const crdt::StructView* next = nullptr;
  for (const auto& s : decoded->structs) {
    if (s.ref != crdt::ContentRef::kString) return "<not only text>";
    // The chain starts at the item without an origin; if several have none, the last one found
    // wins.
    if (!s.has_origin()) next = &s;
  }
  std::string text;
  // The walk is capped at one step more than the number of items, so origins that form a cycle
  // cannot loop forever.
  for (std::size_t steps = 0; next && steps <= decoded->structs.size(); ++steps) {
    text += crdt::testing::text_of(*next);
    // An item may hold several characters, so the next item's origin is this item's last
    // character: clock + length - 1. An item at clock 0 of length 300 ends at {1, 299}.
    const crdt::Id last{next->id.client, next->id.clock + next->length - 1};
    next = nullptr;
    for (const auto& s : decoded->structs) {
      if (s.has_origin() && s.origin == last) next = &s;
    }
  }
  return text;
}

// "updates" is sent only when non-empty, so sync_body(0) only asks for what follows seq 0.
Json sync_body(int64_t after, std::vector<std::string> updates = {}, Json client = "page") {
  Json list = Json::array();
  for (auto& u : updates) list.push_back(base64_encode(u));
  Json body{{"after", after}, {"clientId", client}};
  if (!updates.empty()) body["updates"] = list;
  return body;
}

TEST(Sync, NewDocument) {
  TestStore t;
  std::string id = t.create("Title");
  ApiResponse load = t.call("GET", "documents/" + id + "/load");
  EXPECT_EQ(load.data["seq"], 0);
  // A new document has head 0 and a zero-byte state.
  EXPECT_EQ(load.data["state"], "");
  EXPECT_EQ(load.data["document"]["title"], "Title");
  EXPECT_EQ(
      t.call_text("POST", "documents/" + id + "/sync", sync_body(0)),
      R"({"status":200,"data":{"presence":[],"reset":null,"role":"owner","seq":0,"title":"Title","trashed":false,"updates":[]}})");
  // after -1 is before any state the document has, so the answer carries a reset holding the full
  // state at seq 0; after 0 gets reset null.
  EXPECT_EQ(
      t.call_text("POST", "documents/" + id + "/sync", sync_body(-1)),
      R"({"status":200,"data":{"presence":[],"reset":{"seq":0,"state":""},"role":"owner","seq":0,"title":"Title","trashed":false,"updates":[]}})");
}

TEST(Sync, ValidationTable) {
  TestStore t;
  std::string id = t.create();
  std::string one_byte = "AQ==";
  // One byte over kMaxUpdateBytes.
  std::string big(1048577, 'x');
  // "after" must be a JSON integer in the signed 64-bit range, so 5.0, "5", true, 2^63 and 1e2 are
  // all refused. Every entry is checked as base64 before any size check: the oversized entry
  // followed by "@@@@" is reported as base64. Exactly kMaxUpdateBytes passes the size check and
  // fails only as an update. A non-list "updates" is ignored.
  struct Case {
    Json body;
    const char* answer;  // code, or "" for success
  } cases[] = {
      {nullptr, "after is required"},
      {Json{{"after", 5.0}}, "after is required"},
      {Json{{"after", "5"}}, "after is required"},
      {Json{{"after", true}}, "after is required"},
      {Json::parse(R"({"after": 9223372036854775808})"), "after is required"},
      {Json::parse(R"({"after": 1e2})"), "after is required"},
      {Json{{"after", 0}, {"updates", {"AQ"}}}, "updates must be base64"},
      {Json{{"after", 0}, {"updates", {1}}}, "updates must be base64"},
      {Json{{"after", 0}, {"updates", {base64_encode(big), "@@@@"}}}, "updates must be base64"},
      {Json{{"after", 0}, {"updates", {base64_encode(big)}}}, "Update too large"},
      {Json{{"after", 0}, {"updates", {base64_encode(std::string(1048576, 'x'))}}},
       "updates must be valid updates"},
      {Json::parse(R"({"after": 9223372036854775807})"), ""},
      {Json{{"after", 0}, {"updates", "not a list"}}, ""},
  };
  for (const auto& c : cases) {
    ApiResponse r = t.call("POST", "documents/" + id + "/sync", c.body);
    // The first 60 characters of the body label a failing case.
    std::string body = dump_json(c.body).substr(0, 60);
    if (std::string(c.answer).empty()) {
      EXPECT_EQ(r.status, 200) << body;
    } else {
      ASSERT_TRUE(r.data.contains("error")) << body;
      EXPECT_EQ(r.data["error"]["message"], c.answer) << body;
    }
  }
  // next_seq stays one above head 0, so no case stored a row, not even the accepted ones.
  EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1);  // nothing was stored
  EXPECT_EQ(error_code(t.call("POST", "documents/loc_missing/sync", sync_body(0))), "NOT_FOUND");
  EXPECT_EQ(error_code(t.call("GET", "documents/loc_missing/load")), "NOT_FOUND");
}

TEST(Sync, AppendAndListing) {
  TestStore t;
  std::string id = t.create();
  // Head becomes 6, so the two updates are numbered 7 and 8.
  t.exec("UPDATE documents SET next_seq = 7");
  std::string long_client(70, 'c');
  ApiResponse r =
      t.call("POST", "documents/" + id + "/sync",
             sync_body(6, {char_update(1, 0, 'a'), char_update(1, 1, 'b')}, long_client));
  ASSERT_EQ(r.status, 200) << dump_json(r.data);
  // The answer's seq is the new head, and the listing after 6 includes the caller's own two
  // updates.
  EXPECT_EQ(r.data["seq"], 8);
  ASSERT_EQ(r.data["updates"].size(), 2u);
  EXPECT_EQ(r.data["updates"][0]["seq"], 7);
  // The 70-character client id is stored cut to kMaxClientIdChars.
  EXPECT_EQ(r.data["updates"][1]["clientId"], std::string(64, 'c'));
  EXPECT_EQ(r.data["updates"][1]["data"], base64_encode(char_update(1, 1, 'b')));
  // The listing entry's first member is clientId.
  EXPECT_EQ(dump_json(r.data["updates"][0]).substr(0, 12), R"({"clientId":)");
  EXPECT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(8)).data["updates"].size(), 0u);

  ApiResponse numeric =
      t.call("POST", "documents/" + id + "/sync", sync_body(8, {char_update(1, 2, 'c')}, 42));
  // A clientId that is not a string is stored as the empty string.
  EXPECT_EQ(numeric.data["updates"][0]["clientId"], "");
  // All three appended updates merge into the text "abc".
  EXPECT_EQ(text_in(t.call("GET", "documents/" + id + "/load").data["state"]), "abc");
}

TEST(Sync, EmptyUpdatesAreStoredAndLeftOutOfTheState) {
  TestStore t;
  std::string id = t.create();
  Json body{{"after", 0}, {"updates", {"", base64_encode(char_update(1, 0, 'a'))}}};
  ASSERT_EQ(t.call("POST", "documents/" + id + "/sync", body).status, 200);
  // The empty update is kept as a zero-length row, ahead of the 11-byte update for 'a'.
  EXPECT_EQ(t.query_text("SELECT group_concat(length(data)) FROM doc_updates"), "0,11");
  // One non-empty part: the state is that part, byte for byte.
  EXPECT_EQ(t.call("GET", "documents/" + id + "/load").data["state"],
            base64_encode(char_update(1, 0, 'a')));
}

TEST(Sync, TrashedDocumentCanBeFollowedNotEdited) {
  TestStore t;
  std::string id = t.create();
  ASSERT_EQ(t.call("POST", "documents/" + id + "/trash").status, 200);
  // A sync without updates still answers for a trashed document and reports it as trashed.
  EXPECT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(0)).data["trashed"], true);
  EXPECT_EQ(error_code(t.call("POST", "documents/" + id + "/sync",
                              sync_body(0, {char_update(1, 0, 'a')}))),
            "DOCUMENT_TRASHED");
  // The refused update stored nothing, and next_seq did not advance.
  EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1);
}

TEST(Sync, FailedAppendLeavesTheStoreAsItWas) {
  TestStore t;
  std::string id = t.create();
  // Steps: BEGIN, the lookup, the append (two inserts and the update), then the listing's two
  // rows and its end, then COMMIT.
  for (int n : {1, 2, 3, 4, 5, 9}) {
    // fail_nth_step(n) makes the connection's nth statement step fail; 0 turns this off again.
    t.store().lock()->fail_nth_step(n);
    ApiResponse r = t.call("POST", "documents/" + id + "/sync",
                           sync_body(0, {char_update(1, 0, 'a'), char_update(1, 1, 'b')}));
    t.store().lock()->fail_nth_step(0);
    // Each injected failure, up to and including COMMIT, gives 500 and leaves no rows and next_seq
    // at 1, so the append was rolled back as a whole.
    EXPECT_EQ(r.status, 500) << n;
    EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0) << n;
    EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1) << n;
  }
}

TEST(Sync, SingleBaseStateIsReturnedAsStored) {
  TestStore t;
  std::string id = t.create();
  // A base at seq 3 with no log rows is the only non-empty part, so load returns it byte for byte
  // without a merge.
  t.exec("UPDATE documents SET base_state = X'0102FF', base_seq = 3, next_seq = 4");
  EXPECT_EQ(t.call("GET", "documents/" + id + "/load").data["state"],
            base64_encode("\x01\x02\xff"));
}

// From here on the full state merges several parts.

TEST(Compaction, AtThreeHundredAndOneRows) {
  TestStore t;
  std::string id = t.create();
  std::string first_text;
  // 300 letters cycling a to z, one update each.
  for (int i = 0; i < 300; ++i) first_text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(
      t.call("POST", "documents/" + id + "/sync", sync_body(0, typed(1, 0, first_text))).status,
      200);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 300);  // exactly 300: no compaction
  EXPECT_EQ(text_in(t.call("GET", "documents/" + id + "/load").data["state"]), first_text);
  // The 301st row takes the count over kCompactionThreshold (300), so this sync also compacts.
  ApiResponse r = t.call("POST", "documents/" + id + "/sync", sync_body(300, typed(1, 300, "!")));
  ASSERT_EQ(r.status, 200) << dump_json(r.data);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
  // Compaction empties the log and moves base_seq to the head, 301.
  EXPECT_EQ(t.query_int("SELECT base_seq FROM documents"), 301);
  // What the compaction kept, read from the stored base itself.
  EXPECT_EQ(text_in(base64_encode(t.query_text("SELECT base_state FROM documents"))),
            first_text + "!");

  // A caller from before the base is sent the whole text; rows after the base add to it.
  ApiResponse reset = t.call("POST", "documents/" + id + "/sync", sync_body(5));
  // after 5 is below base_seq 301, and those rows are gone, so the caller gets a reset with the
  // full state and an empty listing.
  ASSERT_FALSE(reset.data["reset"].is_null());
  EXPECT_EQ(text_in(reset.data["reset"]["state"]), first_text + "!");
  EXPECT_EQ(reset.data["reset"]["seq"], 301);
  EXPECT_EQ(reset.data["updates"].size(), 0u);
  // Clock 301 continues right after "!", which sits at clock 300.
  std::vector<std::string> more = typed(1, 301, "yz");
  ASSERT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(301, more)).status, 200);
  EXPECT_EQ(text_in(t.call("GET", "documents/" + id + "/load").data["state"]), first_text + "!yz");
  // A caller at 0 now gets the base merged with the rows logged after it.
  ApiResponse behind = t.call("POST", "documents/" + id + "/sync", sync_body(0));
  EXPECT_EQ(text_in(behind.data["reset"]["state"]), first_text + "!yz");
}

TEST(Compaction, FailureAfterTheAppendStillAnswers) {
  TestStore t;
  std::string id = t.create();
  // 301 identical updates, each stored as its own row.
  std::vector<std::string> batch(301, char_update(1, 0, 'a'));
  // Steps: BEGIN, the lookup, 301 inserts and the update, the listing's 301 rows and its end,
  // COMMIT, the count, the compaction's BEGIN, then its first read. Fail there.
  int step = 1 + 1 + 302 + 302 + 1 + 1 + 1 + 1;
  t.store().lock()->fail_nth_step(step);
  ::testing::internal::CaptureStderr();
  ApiResponse r = t.call("POST", "documents/" + id + "/sync", sync_body(0, batch));
  std::string err = ::testing::internal::GetCapturedStderr();
  t.store().lock()->fail_nth_step(0);
  // The append has already committed, so the sync answers 200 with head 301; the compaction's
  // error is only written to standard error.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.data["seq"], 301);
  EXPECT_EQ(err, "[docs-desktop] internal error: injected fault\n");
  // The failed compaction left all 301 rows in the log.
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 301);
  // The next sync compacts.
  ASSERT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(301)).status, 200);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
}

TEST(Compaction, RefusesGarbageBeforeItCanPoisonTheLog) {
  TestStore t;
  std::string id = t.create();
  ApiResponse r =
      t.call("POST", "documents/" + id + "/sync", sync_body(0, {std::string("\xff\xff\xff", 3)}));
  EXPECT_EQ(
      serialize_api_response(r),
      R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"updates must be valid updates"}}})");
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
}

}  // namespace
}  // namespace qv
