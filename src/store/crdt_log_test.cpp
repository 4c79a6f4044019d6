#include "store/crdt_log.h"

#include <gtest/gtest.h>

#include "store/store_testing.h"
#include "util/base64.h"

namespace qv {
namespace {

using testing::error_code;
using testing::TestStore;

// A Yjs v1 update inserting one character into the root text "t": the first (clock 0) has the
// root as parent, each later one continues the previous character of the same client.
std::string char_update(uint8_t client, uint8_t clock, char c) {
  std::string u = {1, 1, static_cast<char>(client), static_cast<char>(clock)};
  if (clock == 0) {
    u += std::string{0x04, 0x01, 0x01, 't'};  // string content, parent named by key "t"
  } else {
    u += std::string{static_cast<char>(0x84), static_cast<char>(client),
                     static_cast<char>(clock - 1)};
  }
  u += std::string{0x01, c, 0x00};  // the one-character string, then an empty delete set
  return u;
}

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
  EXPECT_EQ(load.data["state"], "");
  EXPECT_EQ(load.data["document"]["title"], "Title");
  EXPECT_EQ(
      t.call_text("POST", "documents/" + id + "/sync", sync_body(0)),
      R"({"status":200,"data":{"presence":[],"reset":null,"role":"owner","seq":0,"title":"Title","trashed":false,"updates":[]}})");
  EXPECT_EQ(
      t.call_text("POST", "documents/" + id + "/sync", sync_body(-1)),
      R"({"status":200,"data":{"presence":[],"reset":{"seq":0,"state":""},"role":"owner","seq":0,"title":"Title","trashed":false,"updates":[]}})");
}

TEST(Sync, ValidationTable) {
  TestStore t;
  std::string id = t.create();
  std::string one_byte = "AQ==";
  std::string big(1048577, 'x');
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
    std::string body = dump_json(c.body).substr(0, 60);
    if (std::string(c.answer).empty()) {
      EXPECT_EQ(r.status, 200) << body;
    } else {
      ASSERT_TRUE(r.data.contains("error")) << body;
      EXPECT_EQ(r.data["error"]["message"], c.answer) << body;
    }
  }
  EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1);  // nothing was stored
  EXPECT_EQ(error_code(t.call("POST", "documents/loc_missing/sync", sync_body(0))), "NOT_FOUND");
  EXPECT_EQ(error_code(t.call("GET", "documents/loc_missing/load")), "NOT_FOUND");
}

TEST(Sync, AppendAndListing) {
  TestStore t;
  std::string id = t.create();
  t.exec("UPDATE documents SET next_seq = 7");
  std::string long_client(70, 'c');
  ApiResponse r =
      t.call("POST", "documents/" + id + "/sync",
             sync_body(6, {char_update(1, 0, 'a'), char_update(1, 1, 'b')}, long_client));
  ASSERT_EQ(r.status, 200) << dump_json(r.data);
  EXPECT_EQ(r.data["seq"], 8);
  ASSERT_EQ(r.data["updates"].size(), 2u);
  EXPECT_EQ(r.data["updates"][0]["seq"], 7);
  EXPECT_EQ(r.data["updates"][1]["clientId"], std::string(64, 'c'));
  EXPECT_EQ(r.data["updates"][1]["data"], base64_encode(char_update(1, 1, 'b')));
  EXPECT_EQ(dump_json(r.data["updates"][0]).substr(0, 12), R"({"clientId":)");
  EXPECT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(8)).data["updates"].size(), 0u);

  ApiResponse numeric =
      t.call("POST", "documents/" + id + "/sync", sync_body(8, {char_update(1, 2, 'c')}, 42));
  EXPECT_EQ(numeric.data["updates"][0]["clientId"], "");
}

TEST(Sync, EmptyUpdatesAreStoredAndLeftOutOfTheState) {
  TestStore t;
  std::string id = t.create();
  Json body{{"after", 0}, {"updates", {"", base64_encode(char_update(1, 0, 'a'))}}};
  ASSERT_EQ(t.call("POST", "documents/" + id + "/sync", body).status, 200);
  EXPECT_EQ(t.query_text("SELECT group_concat(length(data)) FROM doc_updates"), "0,11");
  // One non-empty part: the state is that part, byte for byte.
  EXPECT_EQ(t.call("GET", "documents/" + id + "/load").data["state"],
            base64_encode(char_update(1, 0, 'a')));
}

TEST(Sync, TrashedDocumentCanBeFollowedNotEdited) {
  TestStore t;
  std::string id = t.create();
  ASSERT_EQ(t.call("POST", "documents/" + id + "/trash").status, 200);
  EXPECT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(0)).data["trashed"], true);
  EXPECT_EQ(error_code(t.call("POST", "documents/" + id + "/sync",
                              sync_body(0, {char_update(1, 0, 'a')}))),
            "DOCUMENT_TRASHED");
  EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1);
}

TEST(Sync, FailedAppendLeavesTheStoreAsItWas) {
  TestStore t;
  std::string id = t.create();
  // Step 1 reads the document; steps 2-4 are the append (two inserts and the update).
  for (int n = 2; n <= 4; ++n) {
    t.store().lock()->fail_nth_step(n);
    ApiResponse r = t.call("POST", "documents/" + id + "/sync",
                           sync_body(0, {char_update(1, 0, 'a'), char_update(1, 1, 'b')}));
    t.store().lock()->fail_nth_step(0);
    EXPECT_EQ(r.status, 500) << n;
    EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0) << n;
    EXPECT_EQ(t.query_int("SELECT next_seq FROM documents"), 1) << n;
  }
}

TEST(Sync, SingleBaseStateIsReturnedAsStored) {
  TestStore t;
  std::string id = t.create();
  t.exec("UPDATE documents SET base_state = X'0102FF', base_seq = 3, next_seq = 4");
  EXPECT_EQ(t.call("GET", "documents/" + id + "/load").data["state"],
            base64_encode("\x01\x02\xff"));
}

// From here on the full state merges several parts.

TEST(Compaction, AtThreeHundredAndOneRows) {
  TestStore t;
  std::string id = t.create();
  std::vector<std::string> first;
  for (int i = 0; i < 300; ++i) first.push_back(char_update(1, 0, 'a'));  // duplicates merge fine
  ASSERT_EQ(t.call("POST", "documents/" + id + "/sync", sync_body(0, first)).status, 200);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 300);  // exactly 300: no compaction
  ApiResponse r =
      t.call("POST", "documents/" + id + "/sync", sync_body(300, {char_update(1, 1, 'b')}));
  ASSERT_EQ(r.status, 200) << dump_json(r.data);
  EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates"), 0);
  EXPECT_EQ(t.query_int("SELECT base_seq FROM documents"), 301);
  ApiResponse load = t.call("GET", "documents/" + id + "/load");
  ApiResponse reset = t.call("POST", "documents/" + id + "/sync", sync_body(5));
  ASSERT_FALSE(reset.data["reset"].is_null());
  EXPECT_EQ(reset.data["reset"]["state"], load.data["state"]);
  EXPECT_EQ(reset.data["reset"]["seq"], 301);
  EXPECT_EQ(reset.data["updates"].size(), 0u);
}

TEST(Compaction, FailureAfterTheAppendStillAnswers) {
  TestStore t;
  std::string id = t.create();
  std::vector<std::string> batch(301, char_update(1, 0, 'a'));
  // Steps: lookup 1, 301 inserts + the update, then the listing's 302 rows and its end, the
  // count, and the compaction's first read. Fail there.
  int step = 1 + 302 + 303 + 1 + 1;
  t.store().lock()->fail_nth_step(step);
  ::testing::internal::CaptureStderr();
  ApiResponse r = t.call("POST", "documents/" + id + "/sync", sync_body(0, batch));
  std::string err = ::testing::internal::GetCapturedStderr();
  t.store().lock()->fail_nth_step(0);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.data["seq"], 301);
  EXPECT_EQ(err, "[docs-desktop] internal error: injected fault\n");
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
