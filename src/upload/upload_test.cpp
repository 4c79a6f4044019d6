// The upload of local documents, against the account service fake over loopback.
#include "upload/upload.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "fake_state.h"
#include "store/crdt_log.h"
#include "upload/plan.h"
#include "upload/upload_testing.h"
#include "util/base64.h"
#include "util/result_testing.h"
#include "util/timestamp.h"

namespace qv {
namespace {

using testing::RecordingChannel;
using testing::ScopedTimeZone;
using testing::text_update;
using testing::UploadTestBase;

// The create route, also counted to learn how many account copies a run asked for.
constexpr const char* kCreate = "/api/docs-hub/documents";

// Expected event texts are built by hand, so these helpers also pin the field order and number
// formatting of the real events.
std::string started(const std::string& id, int index, int total) {
  return R"({"type":"docStarted","id":")" + id + R"(","index":)" + std::to_string(index) +
         R"(,"total":)" + std::to_string(total) + "}";
}
std::string done(const std::string& id, const std::string& cloud_id) {
  return R"({"type":"docDone","id":")" + id + R"(","cloudId":")" + cloud_id + R"("})";
}
std::string failed(const std::string& id, const std::string& code) {
  // The code goes through dump_json, so an empty or quoted code is escaped the same way the upload
  // writes it.
  return R"({"type":"docFailed","id":")" + id + R"(","code":)" + dump_json(Json(code)) + "}";
}
std::string waiting(int seconds) {
  return R"({"type":"waiting","seconds":)" + std::to_string(seconds) + "}";
}

// Adds helpers to UploadTestBase for writing a raw base state and scripting the routes of the
// fixed copy id "acc".
class UploadTest : public UploadTestBase {
 protected:
  void set_base_state(const std::string& id, const std::string& bytes) {
    auto held = store().lock();
    // Writes the blob straight into base_state, bypassing the sync route, so a state of an exact
    // byte size can be set up.
    auto st = Statement::prepare(held.conn(), "UPDATE documents SET base_state = ?2 WHERE id = ?1");
    ASSERT_QV_OK(st);
    ASSERT_QV_OK(st->bind_all(id, Blob{bytes}));
    ASSERT_QV_OK(st->run());
  }
  // Routes of an account copy "acc" that the fake does not hold: every step answers success.
  void script_account_copy() {
    fake.script("POST", "/api/docs-hub/documents/acc/sync", fake::Script::reply(200, "{}"));
    fake.script("POST", "/api/docs-hub/documents/acc/snapshot", fake::Script::reply(200, "{}"));
    fake.script("POST", "/api/docs-hub/documents/acc/versions", fake::Script::reply(201, "{}"));
    fake.script("POST", "/api/docs-hub/documents/acc/star", fake::Script::reply(200, "{}"));
  }
  // Reads cloudId from a docDone event, so tests can compare against ids the fake assigned.
  std::string cloud_id_of(const std::string& event) {
    return parse_json(event).value()["cloudId"].get<std::string>();
  }
};

// Uploads two documents and checks the exact request sequence: the edited, starred one gets sync,
// a snapshot and version per stored version oldest first, its final snapshot and star; the
// untouched one gets only create and final snapshot.
TEST_F(UploadTest, RequestsOfOneDocumentInOrderThenThePlanLeavesItOut) {
  // UTC0 fixes the zone, so the automatic version's time 12:34:56.789Z appears in its label as
  // 2024-05-01 12:34.
  ScopedTimeZone utc("UTC0");
  fake::User ada = sign_in();
  std::string essay = add_document("Essay"), blank = add_document("Blank");
  const std::string update = text_update(7, "hello");
  // One local sync gives the document a non-empty merged state, so the upload sends a /sync step
  // for it but not for the blank one.
  ASSERT_EQ(local("POST", "documents/" + essay + "/sync",
                  Json{{"after", 0}, {"clientId", "page"}, {"updates", {base64_encode(update)}}})
                .status,
            200);
  // Starred, with plain text and a paragraph, so the final snapshot and the star request carry
  // content distinct from the versions'.
  exec(R"(UPDATE documents SET starred = 1, plain_text = 'now',
          content_json = '{"type":"doc","content":[{"type":"paragraph"}]}' WHERE id = ')" +
       essay + "'");
  // The named version's content is not JSON, so its snapshot falls back to the empty document;
  // being newer than the automatic one, it replays second.
  add_version(essay, "ver_named", false, "'Draft'", "2024-05-02T08:00:00.000Z", "'not json'",
              "named");
  add_version(essay, "ver_auto", true, "NULL", "2024-05-01T12:34:56.789Z",
              R"('{"type":"doc","content":[{"type":"text","text":"v1"}]}')", "v1");
  // Essay is edited later, so the plan lists it first when ordered by last_edited_at descending.
  exec("UPDATE documents SET last_edited_at = CASE id WHEN '" + essay +
       "' THEN '2024-06-02T00:00:00.000Z' ELSE '2024-06-01T00:00:00.000Z' END");
  const std::string rows =
      "SELECT group_concat(title || updated_at || last_edited_at) FROM documents";
  // Captured to prove the upload changes none of title, updated_at or last_edited_at.
  const std::string before = column(rows);

  testing::UploadRun run = upload({essay, blank});
  ASSERT_TRUE(run.answer.ok()) << run.answer.error().message;
  EXPECT_EQ(*run.answer, R"({"uploaded":2,"failed":0})");
  ASSERT_EQ(run.events.size(), 4u);
  const std::string essay_copy = cloud_id_of(run.events[1]);
  const std::string blank_copy = cloud_id_of(run.events[3]);
  EXPECT_EQ(run.events, (std::vector<std::string>{started(essay, 0, 2), done(essay, essay_copy),
                                                  started(blank, 1, 2), done(blank, blank_copy)}));
  EXPECT_NE(essay_copy, blank_copy);

  std::vector<std::string> sent = document_requests();
  // Ten requests: eight for the first document and two for the second.
  ASSERT_EQ(sent.size(), 10u);
  // The session id is new for each upload: 32 hex digits of a version 4 UUID.
  Json sync_body = parse_json(sent[1].substr(sent[1].find('{'))).value();
  const std::string session = sync_body["sessionId"];
  // Twelve hex digits, the version digit 4, then nineteen more: thirty-two in all.
  EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{12}4[0-9a-f]{19}"))) << session;
  const std::string base = "POST /api/docs-hub/documents/" + essay_copy;
  EXPECT_EQ(sent, (std::vector<std::string>{
                      R"(POST /api/docs-hub/documents {"title":"Essay"})",
                      base + R"(/sync {"after":0,"clientId":"desktop-upload","sessionId":")" +
                          session + R"(","updates":[")" + base64_encode(update) + R"("]})",
                      base + R"(/snapshot {"contentJson":{"content":[{"text":"v1","type":"text"}],)"
                             R"("type":"doc"},"plainText":"v1"})",
                      base + R"(/versions {"name":"Saved · 2024-05-01 12:34"})",
                      base + R"(/snapshot {"contentJson":{"content":[],"type":"doc"},)"
                             R"("plainText":"named"})",
                      base + R"(/versions {"name":"Draft"})",
                      base + R"(/snapshot {"contentJson":{"content":[{"type":"paragraph"}],)"
                             R"("type":"doc"},"plainText":"now"})",
                      base + R"(/star {"starred":true})",
                      R"(POST /api/docs-hub/documents {"title":"Blank"})",
                      "POST /api/docs-hub/documents/" + blank_copy +
                          R"(/snapshot {"contentJson":{"content":[],"type":"doc"},"plainText":""})",
                  }));
  // The fake's log holds exactly the one base64 update that the sync step sent.
  EXPECT_EQ(fake.document_log(essay_copy), std::vector<std::string>{base64_encode(update)});
  EXPECT_EQ(fake.requests_to("POST", "/api/docs-hub/documents/" + essay_copy + "/sync")[0].header(
                "content-type"),
            "application/json");

  // The local rows name their copies; nothing else of them changed.
  EXPECT_EQ(
      column("SELECT cloud_id || ' ' || cloud_account FROM documents WHERE id = '" + essay + "'"),
      essay_copy + " " + ada.id);
  // The blank row's uploaded_at is only checked to parse as RFC 3339, since its value is the clock
  // at upload time.
  EXPECT_TRUE(parse_rfc3339(column("SELECT uploaded_at FROM documents WHERE id = '" + blank + "'"))
                  .has_value());
  EXPECT_EQ(column(rows), before);

  // For the uploading account the plan is empty; another account sees both documents again,
  // because cloud_account no longer equals the query's ?1.
  Json plan = parse_json(plan_answer_json(*make_plan(store(), cloud()))).value();
  EXPECT_EQ(plan["docs"], Json::array());
  sign_in("bob@example.com");
  plan = parse_json(plan_answer_json(*make_plan(store(), cloud()))).value();
  ASSERT_EQ(plan["docs"].size(), 2u);
  EXPECT_EQ(plan["docs"][0]["id"].get<std::string>() + plan["docs"][1]["id"].get<std::string>(),
            essay + blank);
}

// Four versions with keepAuto 1: the named one is always replayed, and of the three automatic ones
// only the newest (January 4) is, after the named one because replay goes oldest first.
TEST_F(UploadTest, KeepAutoReplaysTheNamedAndTheNewestAutomaticVersions) {
  ScopedTimeZone utc("UTC0");
  sign_in();
  std::string id = add_document();
  add_version(id, "ver_a3", true, "NULL", "2024-01-01T10:00:00.000Z");
  add_version(id, "ver_a2", true, "NULL", "2024-01-02T10:00:00.000Z");
  add_version(id, "ver_n", false, "'Named'", "2024-01-03T10:00:00.000Z");
  add_version(id, "ver_a1", true, "NULL", "2024-01-04T10:00:00.000Z");
  // Keep one automatic version and label it with the {{when}} placeholder.
  ASSERT_QV_OK(upload({id}, 1, "Auto {{when}}").answer);
  std::vector<std::string> names;
  for (const auto& r : fake.requests()) {
    if (r.path.ends_with("/versions")) names.push_back(r.body);
  }
  EXPECT_EQ(names, (std::vector<std::string>{R"({"name":"Named"})",
                                             R"({"name":"Auto 2024-01-04 10:00"})"}));
}

TEST_F(UploadTest, StateUpToOneMebibyteIsSentOneByteMoreFailsBeforeAnyRequest) {
  sign_in();
  std::string at_limit = add_document("at"), over = add_document("over");
  // Here text_update adds twelve bytes, so a 1048564-byte text gives exactly 1048576 bytes and one
  // more character gives 1048577.
  const std::string largest = text_update(1, std::string(kMaxUploadStateBytes - 12, 'a'));
  const std::string too_large = text_update(1, std::string(kMaxUploadStateBytes - 11, 'a'));
  ASSERT_EQ(largest.size(), kMaxUploadStateBytes);
  ASSERT_EQ(too_large.size(), kMaxUploadStateBytes + 1);
  set_base_state(at_limit, largest);
  set_base_state(over, too_large);

  // The oversize document fails with TOO_LARGE before any request, so the fake records nothing.
  testing::UploadRun refused = upload({over});
  EXPECT_EQ(*refused.answer, R"({"uploaded":0,"failed":1})");
  EXPECT_EQ(refused.events,
            (std::vector<std::string>{started(over, 0, 1), failed(over, "TOO_LARGE")}));
  EXPECT_TRUE(fake.requests().empty());

  // At exactly the limit the state goes out, since the upload's check is strictly greater-than.
  testing::UploadRun sent = upload({at_limit});
  ASSERT_EQ(sent.events.size(), 2u);
  EXPECT_EQ(fake.document_log(cloud_id_of(sent.events[1])),
            std::vector<std::string>{base64_encode(largest)});
}

// Each case scripts one create answer and checks whether the document ends done or with which
// code, and whether the follow-up snapshot was sent.
TEST_F(UploadTest, CreateAnswers) {
  sign_in();
  std::string id = add_document();  // never edited: after the create comes the snapshot
  struct Case {
    int status;
    const char* body;
    std::string outcome;  // the failure code, or "done"
    const char* content_type = "application/json";
  };
  // Only 200 and 201 are accepted, so 202 with an id still fails; a missing or non-string id gives
  // UPLOAD_FAILED, and an error answer's /error/code is used even when empty.
  const Case cases[] = {
      {200, R"({"id":"acc"})", "done"},
      {201, R"({"id":"acc","title":"x"})", "done"},
      {200, R"({"id":42})", "UPLOAD_FAILED"},
      {201, "{}", "UPLOAD_FAILED"},
      {201, "", "UPLOAD_FAILED"},
      {403, R"({"error":{"code":"PLAN_LIMIT","message":"Upgrade"}})", "PLAN_LIMIT"},
      {403, R"({"message":"no"})", "UPLOAD_FAILED"},
      {403, "<html>Forbidden</html>", "BAD_RESPONSE", "text/html"},
      {500, R"({"error":{"code":7}})", "UPLOAD_FAILED"},
      {409, R"({"error":{"code":""}})", ""},
      {202, R"({"id":"acc"})", "UPLOAD_FAILED"},
      // Ids that cannot stand in a path fail at the next request.
      {201, R"({"id":""})", "VALIDATION_ERROR"},
      {201, R"({"id":"a b"})", "VALIDATION_ERROR"},
      {201, R"({"id":"../me"})", "VALIDATION_ERROR"},
  };
  // Scripts and recorded requests are reset per case, so the counts reflect that case alone.
  for (const Case& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    // repeat(1) limits the scripted answer to a single create, leaving the copy's own routes to
    // script_account_copy.
    fake.script("POST", kCreate, fake::Script::reply(c.status, c.body, c.content_type).repeat(1));
    script_account_copy();
    testing::UploadRun run = upload({id});
    ASSERT_EQ(run.events.size(), 2u) << c.body;
    EXPECT_EQ(run.events[1], c.outcome == "done" ? done(id, "acc") : failed(id, c.outcome))
        << c.status << " " << c.body;
    // Requests after the create: one snapshot when the copy was filled, none when the create was
    // refused.
    std::size_t after_create = document_requests().size() - 1;
    EXPECT_EQ(after_create, c.outcome == "done" ? 1u : 0u) << c.body;  // the snapshot
  }
}

// A base state, one named version and a star make a successful run send sync, snapshot, versions,
// final snapshot and star: five requests to the copy.
TEST_F(UploadTest, LaterStepsAcceptOnlyTheirStatusesAndTheStarIsIgnored) {
  sign_in();
  std::string id = add_document();
  set_base_state(id, text_update(1, "x"));
  add_version(id, "ver_n", false, "'n'", "2024-01-01T00:00:00.000Z");
  exec("UPDATE documents SET starred = 1");
  struct Case {
    const char* route;  // after "/api/docs-hub/documents/acc/"
    int status;
    const char* body;
    std::string outcome;
    std::size_t requests;  // to the account copy, its removal after a failure included
  };
  // The sync step takes only 200 and versions takes 200 or 201; the star's answer, even 500 or
  // 429, never fails the document. Each failing count includes the cleanup's trash request.
  const Case cases[] = {
      {"sync", 201, "{}", "UPLOAD_FAILED", 2},
      {"sync", 413, R"({"error":{"code":"PAYLOAD_TOO_LARGE"}})", "PAYLOAD_TOO_LARGE", 2},
      {"snapshot", 201, "{}", "UPLOAD_FAILED", 3},
      {"versions", 200, "{}", "done", 5},
      {"versions", 404, R"({"error":{"code":"NOT_FOUND"}})", "NOT_FOUND", 4},
      {"star", 500, R"({"error":{"code":"BOOM"}})", "done", 5},
      {"star", 429, R"({"error":{"code":"RATE_LIMITED"}})", "done", 5},
  };
  for (const Case& c : cases) {
    fake.clear_scripts();
    fake.clear_requests();
    fake.script("POST", kCreate, fake::Script::reply(201, R"({"id":"acc"})"));
    fake.script("POST", std::string("/api/docs-hub/documents/acc/") + c.route,
                fake::Script::reply(c.status, c.body).repeat(1));
    script_account_copy();
    testing::UploadRun run = upload({id});
    ASSERT_EQ(run.events.size(), 2u) << c.route << " " << c.status;
    EXPECT_EQ(run.events[1], c.outcome == "done" ? done(id, "acc") : failed(id, c.outcome))
        << c.route << " " << c.status;
    EXPECT_EQ(document_requests().size() - 1, c.requests) << c.route << " " << c.status;
    if (c.outcome != "done") {
      // The copy is removed: it is moved to the trash first (the fake holds no "acc", so the
      // deletion itself is not tried).
      EXPECT_EQ(document_requests().back(), "POST /api/docs-hub/documents/acc/trash {}")
          << c.route << " " << c.status;
    }
    // No backoff sleep happened, not even for the star's 429.
    EXPECT_TRUE(run.slept.empty());
  }
  // The final content's snapshot is checked as well: the second snapshot fails.
  fake.clear_scripts();
  // Two one-shot snapshot scripts: the replayed version's snapshot gets 200 and the final
  // content's snapshot 500.
  fake.script("POST", kCreate, fake::Script::reply(201, R"({"id":"acc"})"));
  fake.script("POST", "/api/docs-hub/documents/acc/snapshot",
              fake::Script::reply(200, "{}").repeat(1));
  fake.script("POST", "/api/docs-hub/documents/acc/snapshot",
              fake::Script::reply(500, R"({"error":{"code":"LATE"}})").repeat(1));
  script_account_copy();
  EXPECT_EQ(upload({id}).events.back(), failed(id, "LATE"));
}

// Three 429s produce waits of 20, 40 and 80 seconds, each announced as a waiting event, and the
// fourth create succeeds.
TEST_F(UploadTest, RateLimitWaitsAreReportedBetweenStartAndEnd) {
  sign_in();
  std::string id = add_document();
  fake.script("POST", kCreate,
              fake::Script::reply(429, R"({"error":{"code":"RATE_LIMITED"}})").repeat(3));
  testing::UploadRun run = upload({id});
  ASSERT_EQ(run.events.size(), 5u);
  EXPECT_EQ(run.events,
            (std::vector<std::string>{started(id, 0, 1), waiting(20), waiting(40), waiting(80),
                                      done(id, cloud_id_of(run.events[4]))}));
  EXPECT_EQ(run.slept, (std::vector<int>{20, 40, 80}));
  EXPECT_EQ(fake.count("POST", kCreate), 4u);

  // A service that never stops answering 429: twelve attempts, then the document fails.
  fake.clear_requests();
  // Without repeat the 429 answers every create: twelve creates and twelve sleeps capped at 120
  // seconds, and the events are the start, twelve waits and the failure, fourteen in all.
  fake.script("POST", kCreate, fake::Script::reply(429, "{}"));
  testing::UploadRun busy = upload({id});
  EXPECT_EQ(busy.events.back(), failed(id, "RATE_LIMITED"));
  EXPECT_EQ(busy.slept,
            (std::vector<int>{20, 40, 80, 120, 120, 120, 120, 120, 120, 120, 120, 120}));
  EXPECT_EQ(busy.events.size(), 14u);
  EXPECT_EQ(fake.count("POST", kCreate), 12u);
}

// Deletes a local document when the first rate-limit wait begins, as a user might while the
// upload waits.
class DeletingChannel : public RecordingChannel {
 public:
  DeletingChannel(Store& store, std::string id) : store_(store), id_(std::move(id)) {}
  void send(const std::string& event) override {
    // Matches the quoted type value, so only waiting events trigger the deletion.
    if (event.find("\"waiting\"") != std::string::npos) {
      auto held = store_.lock();
      EXPECT_QV_OK(held->exec("DELETE FROM documents WHERE id = '" + id_ + "'"));
    }
    RecordingChannel::send(event);
  }

 private:
  Store& store_;
  std::string id_;
};

// The local row vanishes during the create's backoff, yet the document counts as uploaded:
// mark_uploaded's UPDATE then matches no row, and that is no error.
TEST_F(UploadTest, DocumentDeletedLocallyDuringItsRequestsIsStillDone) {
  sign_in();
  std::string id = add_document();
  fake.script("POST", kCreate, fake::Script::reply(429, "{}").repeat(1));
  auto events = std::make_shared<DeletingChannel>(store(), id);
  testing::UploadRun run = upload({id}, std::nullopt, "x", events);
  EXPECT_EQ(*run.answer, R"({"uploaded":1,"failed":0})");
  EXPECT_EQ(run.events.back(), done(id, cloud_id_of(run.events.back())));
  EXPECT_EQ(column("SELECT COUNT(*) FROM documents"), "0");
}

// Three documents fail for different store reasons (an unreadable version row, an unmergeable
// update log, an unknown id); each becomes its own docFailed while the fourth still uploads.
TEST_F(UploadTest, StoreErrorsFailTheirDocumentAndTheLoopGoesOn) {
  sign_in();
  std::string bad_versions = add_document(), unmergeable = add_document(), fine = add_document();
  add_version(bad_versions, "ver_x", false, "'n'", "2024-01-01T00:00:00.000Z");
  // A text word_count makes reading the version row fail, and the store's message becomes the
  // event's code verbatim.
  exec("UPDATE versions SET word_count = 'x'");
  // Invalid base state bytes plus one update row make the full state load fail; its message is
  // captured to compare with the event.
  set_base_state(unmergeable, "\x01\x02\xff");
  exec("INSERT INTO doc_updates (doc_id, seq, client_id, data) VALUES ('" + unmergeable +
       "', 1, 'c', X'0102')");
  exec("UPDATE documents SET next_seq = 2 WHERE id = '" + unmergeable + "'");
  const std::string merge_error = load_full_state_locked(store(), unmergeable).error().message;
  ASSERT_FALSE(merge_error.empty());

  // Only the first and last documents reach the create: the state load fails before any request
  // for the second, and the unknown id fails before any for the third.
  testing::UploadRun run = upload({bad_versions, unmergeable, "loc_missing", fine});
  EXPECT_EQ(*run.answer, R"({"uploaded":1,"failed":3})");
  ASSERT_EQ(run.events.size(), 8u);
  EXPECT_EQ(run.events[1], failed(bad_versions, "Invalid column type Text at index: 5"));
  EXPECT_EQ(run.events[3], failed(unmergeable, merge_error));
  EXPECT_EQ(run.events[5], failed("loc_missing", "NOT_FOUND"));
  EXPECT_EQ(run.events[7], done(fine, cloud_id_of(run.events[7])));
  // The account keeps what was sent before the failure: the first document's copy exists.
  EXPECT_EQ(fake.count("POST", kCreate), 2u);
}

// A trigger aborts the UPDATE that records the copy, and that store error ends the whole upload at
// the first document, with no docDone and the second never started.
TEST_F(UploadTest, FailedFinalWriteEndsTheWholeUpload) {
  sign_in();
  std::string first = add_document(), second = add_document();
  exec(
      "CREATE TRIGGER refuse_upload BEFORE UPDATE OF cloud_id ON documents "
      "BEGIN SELECT RAISE(ABORT, 'disk refuses'); END");
  testing::UploadRun run = upload({first, second});
  ASSERT_FALSE(run.answer.ok());
  EXPECT_EQ(run.answer.error().message, "disk refuses");
  EXPECT_EQ(run.events, std::vector<std::string>{started(first, 0, 2)});
  EXPECT_EQ(fake.count("POST", kCreate), 1u);
  EXPECT_EQ(column("SELECT COUNT(*) FROM documents WHERE cloud_id IS NOT NULL"), "0");
}

// Signed out, even an empty list answers NOT_SIGNED_IN with no events; signed in, it answers zero
// counts without a request.
TEST_F(UploadTest, EmptyListAnswersZeroOnlyWhenSignedIn) {
  testing::UploadRun signed_out = upload({});
  ASSERT_FALSE(signed_out.answer.ok());
  EXPECT_EQ(signed_out.answer.error().message, "NOT_SIGNED_IN");
  EXPECT_TRUE(signed_out.events.empty());
  std::string id = add_document();
  EXPECT_EQ(upload({id}).answer.error().message, "NOT_SIGNED_IN");

  sign_in();
  testing::UploadRun empty = upload({});
  EXPECT_EQ(*empty.answer, R"({"uploaded":0,"failed":0})");
  EXPECT_TRUE(empty.events.empty());
  EXPECT_TRUE(fake.requests().empty());
}

// The upload ignores the plan's filters: a trashed document passed twice and one already uploaded
// to this account each get a new copy.
TEST_F(UploadTest, PassedIdsAreUploadedWhateverThePlanWouldSay) {
  fake::User ada = sign_in();
  std::string trashed = add_document(), uploaded = add_document();
  // trashed_at is set directly, so the plan would leave this document out.
  exec("UPDATE documents SET trashed_at = '2024-01-01T00:00:00.000Z' WHERE id = '" + trashed + "'");
  exec("UPDATE documents SET cloud_id = 'old', cloud_account = '" + ada.id + "' WHERE id = '" +
       uploaded + "'");
  testing::UploadRun run = upload({trashed, trashed, uploaded});
  EXPECT_EQ(*run.answer, R"({"uploaded":3,"failed":0})");
  ASSERT_EQ(run.events.size(), 6u);
  const std::string first_copy = cloud_id_of(run.events[1]);
  const std::string second_copy = cloud_id_of(run.events[3]);
  EXPECT_NE(first_copy, second_copy);
  // The second upload of the same id leaves the row naming the later copy.
  EXPECT_EQ(column("SELECT cloud_id FROM documents WHERE id = '" + trashed + "'"), second_copy);
  EXPECT_EQ(column("SELECT cloud_id FROM documents WHERE id = '" + uploaded + "'"),
            cloud_id_of(run.events[5]));
}

// Only a string at /error/code counts, the empty one included; any other shape falls back to
// UPLOAD_FAILED.
TEST(UploadValues, ErrorCodeOf) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"error":{"code":"X","message":"m"}})", "X"},
      {R"({"error":{"code":""}})", ""},
      {R"({"error":{"code":3}})", "UPLOAD_FAILED"},
      {R"({"error":{"code":null}})", "UPLOAD_FAILED"},
      {R"({"error":"X"})", "UPLOAD_FAILED"},
      {R"({"error":[{"code":"X"}]})", "UPLOAD_FAILED"},
      {R"({"code":"X"})", "UPLOAD_FAILED"},
      {R"([{"error":{"code":"X"}}])", "UPLOAD_FAILED"},
      {"null", "UPLOAD_FAILED"},
      {R"("X")", "UPLOAD_FAILED"},
  };
  for (const auto& [data, code] : cases) {
    EXPECT_EQ(error_code_of(parse_json(data).value()), code) << data;
  }
}

// Only an object whose type is exactly the string doc is kept; the dumped keys come out sorted, as
// the reordered z object shows, and no content member is added.
TEST(UploadValues, NormalizeDocJson) {
  const std::string empty = R"({"content":[],"type":"doc"})";
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, empty},
      {"not json", empty},
      {"", empty},
      {R"({"type":"paragraph","content":[]})", empty},
      {R"({"content":[1]})", empty},
      {R"({"type":"DOC"})", empty},
      {R"({"type":["doc"]})", empty},
      {R"([{"type":"doc"}])", empty},
      {R"("doc")", empty},
      {R"({"type":"doc","z":{"b":1,"a":2},"content":[]})",
       R"({"content":[],"type":"doc","z":{"a":2,"b":1}})"},
      {R"({"type":"doc"})", R"({"type":"doc"})"},
  };
  for (const auto& [text, sent] : cases) {
    EXPECT_EQ(dump_json(normalize_doc_json(text)), sent) << text.value_or("none");
  }
}

// Four documents, each with a synced state; the second's state send answers 500 once and its copy
// is removed, then a retry of that one leaves exactly one copy holding the document's full state.
TEST_F(UploadTest, ADocumentWhoseStateSendFailsLeavesNoCopyAndItsRetryLeavesOne) {
  sign_in();
  std::vector<std::string> ids;
  for (const char* title : {"Notes", "Lake trip", "Budget", "Letter"}) {
    ids.push_back(add_document(title));
    ASSERT_EQ(local("POST", "documents/" + ids.back() + "/sync",
                    Json{{"after", 0},
                         {"clientId", "page"},
                         {"updates", {base64_encode(text_update(3, title))}}})
                  .status,
              200);
  }
  // The second document's state send fails once.
  fake.script("POST", "/api/docs-hub/documents/*/sync", fake::Script::reply(200, "{}").repeat(1));
  fake.script("POST", "/api/docs-hub/documents/*/sync",
              fake::Script::reply(500, R"({"error":{"code":"BOOM"}})").repeat(1));
  testing::UploadRun first = upload(ids);
  EXPECT_EQ(*first.answer, R"({"uploaded":3,"failed":1})");
  EXPECT_EQ(first.events[3], failed(ids[1], "BOOM"));
  // The account holds only what was uploaded whole (the first state send went to the fake's
  // scripted answer, so only the last two copies hold a state of the fake's own).
  auto account_titles = [&] {
    std::vector<std::string> titles;
    fake.with_state([&](fake::FakeService::State& state) {
      for (const auto& [id, doc] : state.documents) titles.push_back(doc.title);
    });
    std::sort(titles.begin(), titles.end());
    return titles;
  };
  // Lake trip is absent: its half-filled copy was trashed and deleted after the failed sync.
  EXPECT_EQ(account_titles(), (std::vector<std::string>{"Budget", "Letter", "Notes"}));

  testing::UploadRun retry = upload({ids[1]});
  EXPECT_EQ(*retry.answer, R"({"uploaded":1,"failed":0})");
  EXPECT_EQ(account_titles(), (std::vector<std::string>{"Budget", "Lake trip", "Letter", "Notes"}));
  const std::string copy = cloud_id_of(retry.events.back());
  EXPECT_EQ(
      fake.document_log(copy),
      std::vector<std::string>{base64_encode(load_full_state_locked(store(), ids[1])->state)});
}

// Four ways a first try leaves a copy in the account that its cleanup could not remove; the retry
// must remove it and leave one filled copy and no upload_copy record.
TEST_F(UploadTest, AHalfFailedUploadWhoseCleanUpFailsTooLeavesOneCopyAfterItsRetry) {
  using fake::Script;
  const std::string boom = R"({"error":{"code":"BOOM"}})";
  std::string user_id;  // the user of the case under way
  struct Case {
    const char* name;
    std::function<void()> first_try;  // scripts what goes wrong in the first try only
    const char* code;                 // the first try's failure
    bool signs_in_again;              // the session ended in the first try
  };
  const Case cases[] = {
      {"the state send and the trash both answer 500",
       [&] {
         // Both the sync and the cleanup's trash fail, so the record keeps the copy's id.
         fake.script("POST", "/api/docs-hub/documents/*/sync", Script::reply(500, boom).repeat(1));
         fake.script("POST", "/api/docs-hub/documents/*/trash", Script::reply(500, boom).repeat(1));
       },
       "BOOM", false},
      {"the create's answer is cut mid-body",
       [&] { fake.script("POST", kCreate, Script::cut().repeat(1)); }, "NETWORK_ERROR", false},
      {"the session ends mid-document",
       [&] {
         // Signed in with a token, so that the refresh asked for is the one after the 401.
         set_access_token(cloud(), fake.issue_access_token(user_id));
         // The sync's 401 is followed by a refresh that is refused as well, which ends the session
         // with the copy still recorded.
         fake.script("POST", "/api/docs-hub/documents/*/sync",
                     Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})").repeat(1));
         fake.script("POST", "/auth/refresh",
                     Script::reply(401, R"({"error":{"code":"UNAUTHORIZED"}})").repeat(1));
       },
       "UNAUTHORIZED", true},
      {"the trash works and the delete fails",
       [&] {
         fake.script("POST", "/api/docs-hub/documents/*/sync", Script::reply(500, boom).repeat(1));
         // The trash succeeds but the delete answers 500, so the copy stays in the account and
         // stays recorded.
         fake.script("DELETE", "/api/docs-hub/documents/*", Script::reply(500, boom).repeat(1));
       },
       "BOOM", false},
  };
  for (const Case& c : cases) {
    fake.clear_scripts();
    // Each case signs in a fresh user named after the case's index, so copies() sees only that
    // case's documents.
    const fake::User user = sign_in("u" + std::to_string(&c - cases) + "@example.com");
    user_id = user.id;
    const std::string id = add_document(std::string("Lake trip ") + std::to_string(&c - cases));
    ASSERT_EQ(local("POST", "documents/" + id + "/sync",
                    Json{{"after", 0},
                         {"clientId", "page"},
                         {"updates", {base64_encode(text_update(3, "lake"))}}})
                  .status,
              200);
    auto copies = [&] {
      std::vector<std::string> ids;
      fake.with_state([&](fake::FakeService::State& state) {
        for (const auto& [cloud_id, doc] : state.documents) {
          if (doc.owner == user.id) ids.push_back(cloud_id);
        }
      });
      return ids;
    };

    c.first_try();
    testing::UploadRun first = upload({id});
    ASSERT_GE(first.events.size(), 2u) << c.name;
    EXPECT_EQ(first.events[1], failed(id, c.code)) << c.name;
    // The copy the first try made is still in the account: its removal failed, or never ran.
    EXPECT_EQ(copies().size(), 1u) << c.name;
    // A failed try leaves the local row naming no copy.
    EXPECT_EQ(column("SELECT cloud_id FROM documents WHERE id = '" + id + "'"), "NULL") << c.name;

    fake.clear_scripts();
    if (c.signs_in_again) {
      // The refused refresh has dropped the stored refresh token, so the test signs in again by
      // hand before the retry.
      EXPECT_EQ(load_refresh_token(cloud()), std::nullopt) << c.name;
      save_refresh_token(cloud(), fake.issue_refresh_token(user.id));
      set_cached_user(cloud(), Json{{"id", user.id}});
    }
    // The retry reads the upload_copy record and removes the old copy, by its id or by a title
    // search when the create's answer never came, before creating a new one.
    testing::UploadRun retry = upload({id});
    EXPECT_EQ(*retry.answer, R"({"uploaded":1,"failed":0})") << c.name;
    const std::vector<std::string> left = copies();
    ASSERT_EQ(left.size(), 1u) << c.name;
    EXPECT_EQ(retry.events.back(), done(id, left[0])) << c.name;
    EXPECT_EQ(column("SELECT cloud_id FROM documents WHERE id = '" + id + "'"), left[0]) << c.name;
    // The surviving copy holds exactly the merged local state as one update.
    EXPECT_EQ(fake.document_log(left[0]),
              std::vector<std::string>{base64_encode(load_full_state_locked(store(), id)->state)})
        << c.name;
    // Nothing is left to remove: a third upload of the document adds its second copy only.
    EXPECT_EQ(column("SELECT COUNT(*) FROM kv WHERE key LIKE 'upload_copy:%'"), "0") << c.name;
  }
}

// The backoff sleep ends the session and starts one for another account; the retried create then
// fails UNAUTHORIZED instead of landing in the new account, and the loop stops before the second
// document.
TEST_F(UploadTest, AnUploadStopsWhenTheSessionItStartedInEnds) {
  const fake::User first = sign_in("ada@example.com");
  const fake::User second = fake.add_user("bea@example.com", "pw", "Bea");
  const std::vector<std::string> ids = {add_document("One"), add_document("Two"),
                                        add_document("Three")};
  // While the first document waits out a rate limit, its account signs out and another signs in.
  fake.script("POST", kCreate, fake::Script::reply(429, "{}").repeat(1));
  auto events = std::make_shared<RecordingChannel>();
  UploadRequest request{ids, std::nullopt, "Saved"};
  Result<UploadCounts> counts =
      upload_documents(store(), cloud(), request, *events, [&](std::chrono::seconds) {
        end_session(cloud());
        set_cached_user(cloud(), std::nullopt);
        save_refresh_token(cloud(), fake.issue_refresh_token(second.id));
        begin_session(cloud(), fake.issue_access_token(second.id));
        set_cached_user(cloud(), Json{{"id", second.id}});
        return true;
      });

  ASSERT_FALSE(counts.ok());
  EXPECT_EQ(counts.error().message, "NOT_SIGNED_IN");
  const std::vector<std::string> sent = events->events();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], started(ids[0], 0, 3));
  EXPECT_EQ(sent[1], waiting(20));
  EXPECT_EQ(sent[2], failed(ids[0], "UNAUTHORIZED"));
  // Nothing went into either account, and no local row names a copy.
  fake.with_state([&](fake::FakeService::State& state) { EXPECT_TRUE(state.documents.empty()); });
  for (const std::string& id : ids) {
    EXPECT_EQ(column("SELECT cloud_id FROM documents WHERE id = '" + id + "'"), "NULL");
  }
  (void)first;
}

}  // namespace
}  // namespace qv
