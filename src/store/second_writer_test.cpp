// Two connections on one "docs.sqlite3", as when the program runs twice on one data folder, and a
// document's calls racing its deletion.
#include <gtest/gtest.h>

#include <map>

#include "crdt/crdt.h"
#include "crdt/decoder.h"
#include "crdt/updates_testing.h"
#include "store/store_testing.h"
#include "util/base64.h"

namespace qv {
namespace {

using testing::SecondWriter;
using testing::TestStore;

// One character typed at the end of the root text "t" by `client` at `clock`.
std::string char_update(uint64_t client, uint64_t clock) {
  using crdt::testing::Section;
  std::optional<crdt::Id> origin;
  if (clock > 0) origin = crdt::Id{client, clock - 1};
  return crdt::testing::update({Section{
      client, clock, {crdt::testing::string_item(std::string(1, 'a' + clock % 26), origin)}}});
}

// For each client, the clock ranges that a state holds, merged where they touch.
std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> clocks_in(const std::string& state) {
  std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> out;
  if (state.empty()) return out;
  auto decoded = crdt::decode_update(state);
  if (!decoded.ok()) {
    ADD_FAILURE() << decoded.error().message;
    return out;
  }
  std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> raw;
  for (const auto& s : decoded->structs) {
    if (s.is_item()) raw[s.id.client].push_back({s.id.clock, s.id.clock + s.length});
  }
  for (auto& [client, ranges] : raw) {
    std::sort(ranges.begin(), ranges.end());
    for (auto r : ranges) {
      auto& merged = out[client];
      if (!merged.empty() && r.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
  }
  return out;
}

// A page of one client: types characters, syncs, and keeps what the store sent it.
struct Page {
  explicit Page(uint64_t c) : client(c) {}

  uint64_t client;
  uint64_t typed = 0;
  int64_t after = 0;
  std::vector<std::string> sent;  // reset states and update rows as received
  int failures = 0;

  // One sync carrying `n` new characters; a refused batch is sent again by the next call, as the
  // page does.
  std::vector<std::string> pending;
  ApiResponse sync(const std::function<ApiResponse(const Json&)>& call, int n) {
    for (int i = 0; i < n; ++i) pending.push_back(char_update(client, typed++));
    Json body{{"after", after}, {"clientId", std::to_string(client)}};
    if (!pending.empty()) {
      body["updates"] = Json::array();
      for (const auto& u : pending) body["updates"].push_back(base64_encode(u));
    }
    ApiResponse r = call(body);
    if (r.status != 200) {
      ++failures;
      return r;
    }
    pending.clear();
    if (!r.data["reset"].is_null()) {
      sent.assign(1, *base64_decode_strict(r.data["reset"]["state"].get<std::string>()));
    }
    for (const Json& row : r.data["updates"]) {
      sent.push_back(*base64_decode_strict(row["data"].get<std::string>()));
    }
    after = std::max(after, r.data["seq"].get<int64_t>());
    return r;
  }

  std::string view() const {
    std::vector<std::string_view> parts;
    for (const auto& s : sent) {
      if (!s.empty()) parts.push_back(s);
    }
    auto merged = crdt::merge_updates(parts);
    return merged.ok() ? *merged : "";
  }
};

std::function<ApiResponse(const Json&)> sync_on(
    std::function<ApiResponse(std::string_view, std::string_view, const Json&)> call,
    std::string path) {
  return [call, path](const Json& body) { return call("POST", path, body); };
}

TEST(StoreSecondWriter, AppendsAndCompactionsInterleavedAtEveryStepKeepEveryUpdateOnce) {
  TestStore a;
  SecondWriter b(a);
  const std::string id = a.create();
  const std::string path = "documents/" + id + "/sync";
  auto on_a = sync_on([&](auto m, auto p, const Json& j) { return a.call(m, p, j); }, path);
  auto on_b = sync_on([&](auto m, auto p, const Json& j) { return b.call(m, p, j); }, path);
  Page first(1), second(2), filler(3);

  int rounds = 0;
  for (int n = 1; n < 2000; ++n, ++rounds) {
    // A log of 300 rows, so that the next appends pass the compaction threshold and whichever
    // writer syncs first compacts.
    int64_t rows = a.query_int("SELECT COUNT(*) FROM doc_updates");
    if (rows < 300) filler.sync(on_b, static_cast<int>(300 - rows));
    first.sync(on_a, 0);
    b.act_at_step(n, [&] { second.sync(on_b, 1); });
    first.sync(on_a, 1);
    if (!b.wait()) break;
  }
  EXPECT_GT(rounds, 300);  // the steps of a compaction's read were reached
  // Whatever was refused goes again, as the pages would send it.
  for (Page* p : {&first, &second, &filler}) p->sync(p == &first ? on_a : on_b, 0);
  for (Page* p : {&first, &second, &filler}) p->sync(p == &first ? on_a : on_b, 0);

  EXPECT_EQ(first.failures, 0);
  EXPECT_EQ(second.failures, 0);
  EXPECT_EQ(filler.failures, 0);
  EXPECT_EQ(a.query_int("SELECT COUNT(*) FROM doc_updates u JOIN documents d ON d.id = u.doc_id "
                        "WHERE u.seq <= d.base_seq OR u.seq >= d.next_seq"),
            0);
  EXPECT_EQ(a.query_int("SELECT COUNT(*) - COUNT(DISTINCT data) FROM doc_updates"), 0);

  ApiResponse load = a.call("GET", "documents/" + id + "/load");
  ASSERT_EQ(load.status, 200);
  EXPECT_EQ(load.data["seq"], a.query_int("SELECT next_seq - 1 FROM documents"));
  std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> all = {
      {1, {{0, first.typed}}}, {2, {{0, second.typed}}}, {3, {{0, filler.typed}}}};
  EXPECT_EQ(clocks_in(*base64_decode_strict(load.data["state"].get<std::string>())), all);
  // Each page was sent every update of the others (and its own).
  EXPECT_EQ(clocks_in(first.view()), all);
  EXPECT_EQ(clocks_in(second.view()), all);
}

std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    out += "0123456789ABCDEF"[c >> 4];
    out += "0123456789ABCDEF"[c & 15];
  }
  return out;
}

TEST(StoreSecondWriter, AWedgedLogHealsOnTheNextSyncOrLoad) {
  // States that two writers without a shared transaction left behind: rows at or past next_seq
  // (the next append collides with them), a row at or below base_seq (no listing sends it), and
  // next_seq fallen below base_seq (appends land below the base).
  const std::string base = char_update(9, 0);
  struct Case {
    const char* name;
    int64_t base_seq, next_seq;
    std::vector<int64_t> rows;  // holding client 7's characters in this order
  } cases[] = {
      {"rows past next_seq", 0, 2, {1, 2, 3}},
      {"a row at base_seq", 5, 8, {5, 6, 7}},
      {"next_seq below base_seq", 10, 4, {3, 11, 12}},
  };
  for (const char* first_call : {"sync", "load"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(first_call) + ": " + c.name);
      TestStore t;
      std::string id = t.create();
      t.exec("UPDATE documents SET base_state = X'" + hex(base) + "', base_seq = " +
             std::to_string(c.base_seq) + ", next_seq = " + std::to_string(c.next_seq));
      // A page that has followed up to the stored head, and holds what listings sent it.
      Page page(1);
      page.after = std::max(c.next_seq - 1, c.base_seq);
      page.sent.push_back(base);
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        std::string data = char_update(7, i);
        t.exec("INSERT INTO doc_updates (doc_id, seq, client_id, data) VALUES ('" + id + "', " +
               std::to_string(c.rows[i]) + ", '7', X'" + hex(data) + "')");
        if (c.rows[i] > c.base_seq && c.rows[i] <= page.after) page.sent.push_back(data);
      }
      auto sync = sync_on([&](auto m, auto p, const Json& j) { return t.call(m, p, j); },
                          "documents/" + id + "/sync");
      ::testing::internal::CaptureStderr();
      if (std::string(first_call) == "load") {
        ApiResponse load = t.call("GET", "documents/" + id + "/load");
        ASSERT_EQ(load.status, 200);
        EXPECT_EQ(load.data["seq"], t.query_int("SELECT next_seq - 1 FROM documents"));
        EXPECT_GE(load.data["seq"], c.rows.back());
      }
      for (int round = 0; round < 3; ++round) {
        ApiResponse r = page.sync(sync, 1);
        EXPECT_EQ(r.status, 200) << dump_json(r.data);
      }
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(t.query_int("SELECT COUNT(*) FROM doc_updates u JOIN documents d ON d.id = "
                            "u.doc_id WHERE u.seq <= d.base_seq OR u.seq >= d.next_seq"),
                0);
      EXPECT_EQ(t.query_int("SELECT COUNT(*) - COUNT(DISTINCT data) FROM doc_updates"), 0);
      // The page was sent every stray row; the store holds everything.
      const std::vector<std::pair<uint64_t, uint64_t>> strays = {{0, c.rows.size()}};
      const std::vector<std::pair<uint64_t, uint64_t>> typed = {{0, 3}};
      auto seen = clocks_in(page.view());
      EXPECT_EQ(seen[7], strays);
      EXPECT_EQ(seen[1], typed);
      ApiResponse load = t.call("GET", "documents/" + id + "/load");
      auto all = clocks_in(*base64_decode_strict(load.data["state"].get<std::string>()));
      EXPECT_EQ(all[7], strays);
      EXPECT_EQ(all[1], typed);
    }
  }
}

TEST(StoreFullDisk, ACommittedAppendIsAnsweredAsStoredWhenReadingBackFails) {
  // Each step of the call fails in turn, as a full disk fails what comes after the commit. A
  // refused batch is sent again (the page keeps it); a stored one must not be refused, or it is
  // stored twice. Both the listing and the reset (a caller from before the base) are read back.
  for (int64_t behind : {0, 1}) {
    TestStore t;
    std::string id = t.create();
    auto sync = sync_on([&](auto m, auto p, const Json& j) { return t.call(m, p, j); },
                        "documents/" + id + "/sync");
    Page page(1);
    ASSERT_EQ(page.sync(sync, 301).status, 200);  // compacted: base_seq 301
    ASSERT_EQ(t.query_int("SELECT base_seq FROM documents"), 301);
    int reached = 0;
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE("step " + std::to_string(n) + (behind ? ", behind the base" : ""));
      if (behind) page.after = 0;
      const int64_t next_before = t.query_int("SELECT next_seq FROM documents");
      bool hit = false;
      t.store().lock()->before_nth_step(n, [&] { hit = true; });
      t.store().lock()->fail_nth_step(n);
      ::testing::internal::CaptureStderr();
      ApiResponse r = page.sync(sync, 1);
      ::testing::internal::GetCapturedStderr();
      t.store().lock()->fail_nth_step(0);
      t.store().lock()->before_nth_step(0, nullptr);
      if (!hit) break;
      reached = n;
      const bool stored = t.query_int("SELECT next_seq FROM documents") > next_before;
      if (stored) {
        EXPECT_EQ(r.status, 200) << dump_json(r.data);
        EXPECT_TRUE(page.pending.empty());
      } else {
        EXPECT_EQ(r.status, 500);
      }
      ASSERT_EQ(page.sync(sync, 0).status, 200);  // sends what the failed call held back
    }
    EXPECT_GT(reached, 5);
    EXPECT_EQ(t.query_int("SELECT COUNT(*) - COUNT(DISTINCT data) FROM doc_updates"), 0);
    std::map<uint64_t, std::vector<std::pair<uint64_t, uint64_t>>> all = {{1, {{0, page.typed}}}};
    ApiResponse load = t.call("GET", "documents/" + id + "/load");
    EXPECT_EQ(clocks_in(*base64_decode_strict(load.data["state"].get<std::string>())), all);
    EXPECT_EQ(clocks_in(page.view()), all);
  }
}

TEST(StoreDeleteRace, VersionSnapshotCopyAndLoadOfADocumentDeletedMeanwhileAnswerNotFound) {
  struct Route {
    const char* method;
    const char* suffix;
    Json body;
    int success;
  } routes[] = {
      {"POST", "/versions", Json{{"name", "v"}}, 201},
      {"POST", "/snapshot", Json{{"contentJson", {{"type", "doc"}}}, {"plainText", "words"}}, 200},
      {"POST", "/copy", nullptr, 201},
      {"GET", "/load", nullptr, 200},
  };
  for (const Route& route : routes) {
    TestStore a;
    SecondWriter b(a);
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE(std::string(route.suffix) + " at step " + std::to_string(n));
      std::string id = a.create();
      auto sync = sync_on([&](auto m, auto p, const Json& j) { return a.call(m, p, j); },
                          "documents/" + id + "/sync");
      Page page(1);
      ASSERT_EQ(page.sync(sync, 2).status, 200);
      b.act_at_step(n, [&] {
        b.call("POST", "documents/" + id + "/trash");
        b.call("DELETE", "documents/" + id);
      });
      ::testing::internal::CaptureStderr();
      ApiResponse r = a.call(route.method, "documents/" + id + route.suffix, route.body);
      std::string err = ::testing::internal::GetCapturedStderr();
      if (!b.wait()) break;
      EXPECT_TRUE(r.status == route.success || r.status == 404) << dump_json(r.data);
      EXPECT_EQ(err, "");
      EXPECT_EQ(a.query_int("SELECT COUNT(*) FROM documents WHERE id = '" + id + "'"), 0);
    }
  }
}

TEST(StoreDeleteRace, RestoreAndDeleteForeverOfOneTrashedDocumentHaveOneWinnerAndTellTheOther) {
  // Each of the two calls runs on the first connection while the other comes from a second
  // writer at each of its steps in turn, as two calls of the window (or two programs) race.
  for (bool deleting_first : {true, false}) {
    TestStore a;
    SecondWriter b(a);
    int reached = 0;
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE(std::string(deleting_first ? "delete" : "restore") + " interrupted at step " +
                   std::to_string(n));
      std::string id = a.create();
      ASSERT_EQ(a.call("POST", "documents/" + id + "/trash").status, 200);
      const std::string restore = "documents/" + id + "/restore";
      const std::string remove = "documents/" + id;
      ApiResponse restored, deleted;
      if (deleting_first) {
        b.act_at_step(n, [&] { restored = b.call("POST", restore); });
        deleted = a.call("DELETE", remove);
      } else {
        b.act_at_step(n, [&] { deleted = b.call("DELETE", remove); });
        restored = a.call("POST", restore);
      }
      if (!b.wait()) break;
      reached = n;
      const int64_t left = a.query_int("SELECT COUNT(*) FROM documents WHERE id = '" + id + "'");
      if (restored.status == 200) {
        ASSERT_EQ(left, 1) << "restore answered 200 for a document then gone";
        EXPECT_EQ(a.query_text("SELECT trashed_at FROM documents WHERE id = '" + id + "'"), "NULL");
        EXPECT_EQ(deleted.status, 409) << dump_json(deleted.data);
        EXPECT_EQ(testing::error_code(deleted), "NOT_IN_TRASH");
      } else {
        EXPECT_EQ(restored.status, 404) << dump_json(restored.data);
        EXPECT_EQ(deleted.status, 204) << dump_json(deleted.data);
        EXPECT_EQ(left, 0);
      }
    }
    EXPECT_GE(reached, 2);  // the step between the delete's check and its write was reached
  }
}

}  // namespace
}  // namespace qv
