/*
 * Tests the dispatcher through a TestHost built over a new AppState in a temporary folder. The
 * tests cover which names are taken, how argument errors read, what the on-the-spot local commands
 * answer, and how a task command that cannot start a thread is rejected. host_->call answers
 * nothing for a name the dispatcher does not take; otherwise it answers with whether the call
 * resolved and its JSON text.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "app/host_testing.h"
#include "runtime/runtime.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using testing::Answer;
using testing::TempDir;
using testing::TestHost;

// Each test gets its own folder and store; a failed setup stops the test before host_ is used.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = setup_app_state(dir_.path());
    ASSERT_TRUE(state.ok()) << state.error().message;
    host_ = std::make_unique<TestHost>(std::move(state).value(), dir_.path());
  }
  // Writes a row straight into the documents table under the store's lock, without going through
  // any command; the id is spliced into the SQL, so only plain test ids are passed.
  void add_document(const std::string& id) {
    auto conn = host_->app_state()->store->lock();
    ASSERT_TRUE(conn->exec("INSERT INTO documents (id, title, created_at, updated_at, "
                           "last_edited_at) VALUES ('" +
                           id + "', 't', 'x', 'x', 'x')")
                    .ok());
  }
  // Reads the count the way the page sees it, through local_info.
  int64_t document_count() {
    auto info = host_->call("local_info", Json::object());
    EXPECT_TRUE(info && info->resolved);
    return parse_json(info->json).value()["documentCount"].get<int64_t>();
  }

  TempDir dir_;
  std::unique_ptr<TestHost> host_;
};

// For each table name, the exact name is taken. A copy cut by one byte, lengthened by one, with a
// capital first letter or without its first byte is not taken, unless it is itself a table name;
// local_info gives local_inf, local_info_, "local_info ", Local_info and ocal_info.
TEST_F(DispatcherTest, TakesOnlyTheFourteenNamesByteForByte) {
  ASSERT_EQ(command_names().size(), 14u);
  std::set<std::string> names(command_names().begin(), command_names().end());
  EXPECT_EQ(names.size(), 14u) << "a name twice in the table";
  for (std::string_view name : command_names()) {
    EXPECT_TRUE(host_->call(std::string(name), Json::object())) << name;
    // A byte less, a byte more, another case: each is another name, of any length.
    std::string upper(name);
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    for (const std::string& other :
         {std::string(name.substr(0, name.size() - 1)), std::string(name) + "_",
          std::string(name) + " ", upper, std::string(name.substr(1))}) {
      if (names.contains(other)) continue;
      EXPECT_FALSE(host_->call(other, Json::object())) << other;
    }
  }
  // Each of these is shorter than the shortest table name or longer than the longest
  // (cloud_stream_abort, 18 bytes), so find_command turns it away on length alone;
  // opener.open_address is 19 bytes.
  for (const char* name : {"", "x", "opener.open_address", "local_info_xyz_abcd_and_more"}) {
    EXPECT_FALSE(host_->call(name, Json::object())) << name;
  }
  EXPECT_EQ(not_found_rejection("local_inf"), "command local_inf not found");
}

// A body reads its arguments in order and rejects on the first one missing or of the wrong type.
// So [1,2] fails on `method` as missing. A cloud_stream call with onEvent but no body fails on
// `body`, which is read first. A complete request for sync_upload fails on `onEvent`.
TEST_F(DispatcherTest, ArgumentErrorsNameTheArgumentAndTheCommand) {
  struct Case {
    const char* cmd;
    const char* args;
    const char* rejection;
  };
  const Case cases[] = {
      {"local_api", "{}",
       "invalid argument `method` for command `local_api`: missing required argument"},
      {"local_api", R"({"method":"GET"})",
       "invalid argument `path` for command `local_api`: missing required argument"},
      {"local_api", R"({"method":7,"path":"documents"})",
       "invalid argument `method` for command `local_api`: expected text"},
      {"local_api", R"([1,2])",
       "invalid argument `method` for command `local_api`: missing required argument"},
      {"cloud_api", R"({"method":"GET","path":null})",
       "invalid argument `path` for command `cloud_api`: expected text"},
      {"auth_login", R"({"email":"a@b.c"})",
       "invalid argument `password` for command `auth_login`: missing required argument"},
      {"auth_register", R"({"name":"n","email":"e","password":5})",
       "invalid argument `password` for command `auth_register`: expected text"},
      {"local_wipe", "{}",
       "invalid argument `confirm` for command `local_wipe`: missing required argument"},
      {"local_wipe", R"({"confirm":22})",
       "invalid argument `confirm` for command `local_wipe`: expected text"},
      {"cloud_stream", R"({"id":"s","path":"p","onEvent":{"__channel":1}})",
       "invalid argument `body` for command `cloud_stream`: missing required argument"},
      {"cloud_stream", R"({"id":"s","path":"p","body":null})",
       "invalid argument `onEvent` for command `cloud_stream`: missing required argument"},
      {"cloud_stream", R"({"id":"s","path":"p","body":null,"onEvent":"x"})",
       "invalid argument `onEvent` for command `cloud_stream`: expected a channel"},
      {"cloud_stream", R"({"id":"s","path":"p","body":null,"onEvent":{"__channel":1.5}})",
       "invalid argument `onEvent` for command `cloud_stream`: expected a channel"},
      {"cloud_stream_abort", R"({"id":false})",
       "invalid argument `id` for command `cloud_stream_abort`: expected text"},
      {"sync_upload", "{}",
       "invalid argument `request` for command `sync_upload`: missing required argument"},
      {"sync_upload", R"({"request":[]})",
       "invalid argument `request` for command `sync_upload`: expected an upload request"},
      {"sync_upload", R"({"request":{"autoLabel":"x"}})",
       "invalid argument `request` for command `sync_upload`: missing member `ids`"},
      {"sync_upload", R"({"request":{"ids":["a",1],"autoLabel":"x"}})",
       "invalid argument `request` for command `sync_upload`: `ids` must be a list of text"},
      {"sync_upload", R"({"request":{"ids":[],"keepAuto":1.5,"autoLabel":"x"}})",
       "invalid argument `request` for command `sync_upload`: `keepAuto` must be a signed 64-bit "
       "integer"},
      {"sync_upload", R"({"request":{"ids":[],"keepAuto":9223372036854775808,"autoLabel":"x"}})",
       "invalid argument `request` for command `sync_upload`: `keepAuto` must be a signed 64-bit "
       "integer"},
      {"sync_upload", R"({"request":{"ids":[],"keepAuto":3}})",
       "invalid argument `request` for command `sync_upload`: missing member `autoLabel`"},
      {"sync_upload", R"({"request":{"ids":[],"keepAuto":null,"autoLabel":"x"}})",
       "invalid argument `onEvent` for command `sync_upload`: missing required argument"},
  };
  // A rejection is its message written as a JSON string, so the expected text is dumped the same
  // way.
  for (const Case& c : cases) {
    auto answer = host_->call(c.cmd, parse_json(c.args).value());
    ASSERT_TRUE(answer) << c.cmd;
    EXPECT_FALSE(answer->resolved) << c.cmd << " " << c.args;
    EXPECT_EQ(answer->json, dump_json(Json(c.rejection))) << c.cmd << " " << c.args;
  }
}

// A path the client refuses, and an abort of an id nothing registered, are answered without the
// network; the abort resolves null.
TEST_F(DispatcherTest, AccountCommandsReachTheirBodies) {
  // Answers the account client gives without any network exchange.
  struct Case {
    const char* cmd;
    const char* args;
    const char* answer;
  };
  const Case cases[] = {
      {"cloud_api", R"({"method":"GET","path":"/etc/passwd"})",
       R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"Invalid path"}}})"},
      {"cloud_stream_abort", R"({"id":"nothing-running"})", "null"},
  };
  for (const Case& c : cases) {
    auto answer = host_->call(c.cmd, parse_json(c.args).value());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->resolved) << c.cmd << ": " << answer->json;
    EXPECT_EQ(answer->json, c.answer) << c.cmd;
  }
}

// The body argument is optional: absent and null both reach local_api.
TEST_F(DispatcherTest, LocalApiRunsWithoutBodyOrWithNullBody) {
  for (const char* args : {R"({"method":"get","path":"documents"})",
                           R"({"method":"get","path":"documents","body":null})"}) {
    auto answer = host_->call("local_api", parse_json(args).value());
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->resolved) << answer->json;
    EXPECT_EQ(parse_json(answer->json).value()["status"], 200);
  }
}

// The fields come in the order documentCount, dataDir, apiBaseUrl, version; dataDir is the host's
// folder as dumped JSON.
TEST_F(DispatcherTest, LocalInfoAnswersTheRecordInFieldOrder) {
  add_document("loc_a");
  add_document("loc_b");
  auto answer = host_->call("local_info", Json::object());
  ASSERT_TRUE(answer && answer->resolved);
  EXPECT_EQ(answer->json, R"({"documentCount":2,"dataDir":)" + dump_json(Json(dir_.path())) +
                              R"(,"apiBaseUrl":"https://api.quorvane.ai","version":"0.1.0"})");
}

TEST_F(DispatcherTest, LocalInfoWritesInvalidBytesOfTheDirectoryAsReplacement) {
  // The literal is split so that "b" is not read as part of the \xff escape.
  TestHost host(host_->app_state(),
                "/tmp/a\xff"
                "b");
  auto answer = host.call("local_info", Json::object());
  ASSERT_TRUE(answer && answer->resolved);
  // 0xFF is not UTF-8: it comes back as U+FFFD (EF BF BD), and the bytes around it are kept.
  EXPECT_EQ(parse_json(answer->json).value()["dataDir"],
            "/tmp/a\xef\xbf\xbd"
            "b");
}

TEST_F(DispatcherTest, LocalInfoRejectsWithThePathError) {
  // With an empty folder, the host's app_data_dir fails and local_info rejects with that error
  // text unchanged.
  TestHost host(host_->app_state(), "");
  auto answer = host.call("local_info", Json::object());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->json, R"("no home directory")");
}

// Other case, a space before or after, a byte short and empty text are all refused; nothing is
// deleted, so the count stays 1.
TEST_F(DispatcherTest, LocalWipeWantsTheExactConfirmation) {
  add_document("loc_a");
  for (const char* confirm : {"delete_local_documents", "DELETE_LOCAL_DOCUMENTS ",
                              " DELETE_LOCAL_DOCUMENTS", "DELETE_LOCAL_DOCUMENT", ""}) {
    auto answer = host_->call("local_wipe", Json{{"confirm", confirm}});
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->json, R"("CONFIRMATION_REQUIRED")") << confirm;
  }
  EXPECT_EQ(document_count(), 1);
}

TEST_F(DispatcherTest, LocalWipeDeletesDocumentsAndKeepsSettings) {
  add_document("loc_a");
  add_document("loc_b");
  {
    auto conn = host_->app_state()->store->lock();
    ASSERT_TRUE(conn->exec("INSERT INTO versions (id, doc_id, created_at) VALUES "
                           "('ver_1', 'loc_a', 'x');"
                           "INSERT INTO doc_updates (doc_id, seq, client_id, data) VALUES "
                           "('loc_a', 1, 'c', x'00');"
                           "INSERT INTO kv (key, value) VALUES ('cached_user', '{}')")
                    .ok());
  }
  // The wipe empties versions and doc_updates too, but kv keeps its row; a wipe of an empty store
  // also resolves null.
  for (int round = 0; round < 2; ++round) {  // the second wipe meets an empty store
    auto answer = host_->call("local_wipe", Json{{"confirm", "DELETE_LOCAL_DOCUMENTS"}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->resolved);
    EXPECT_EQ(answer->json, "null");
  }
  EXPECT_EQ(document_count(), 0);
  auto conn = host_->app_state()->store->lock();
  auto count = [&](const char* sql) {
    auto stmt = Statement::prepare(conn.conn(), sql);
    EXPECT_QV_OK(stmt);
    EXPECT_QV_OK(stmt->step());
    return stmt->column_int64(0);
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM versions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM doc_updates"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM kv"), 1);
}

TEST_F(DispatcherTest, LocalWipeRejectsWithTheStoreErrorText) {
  add_document("loc_a");
  // The first statement step fails; the rejection carries the store's text, and the document is
  // still counted.
  host_->app_state()->store->lock()->fail_nth_step(1);
  auto answer = host_->call("local_wipe", Json{{"confirm", "DELETE_LOCAL_DOCUMENTS"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->json, R"("injected fault")");
  EXPECT_EQ(document_count(), 1);
}

TEST_F(DispatcherTest, ATaskCommandThatCannotGetAThreadIsRejectedAndTheNextOneRuns) {
  const Json me = {{"method", "GET"}, {"path", "/api/docs-hub/me"}};
  {
    // While this guard lives, new threads cannot start, so the cloud_api task is never spawned and
    // invoke_handler rejects the call with the spawn error text.
    ThreadStartsFail no_threads;
    auto answer = host_->call("cloud_api", me);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->json, R"("cannot start the task: Resource temporarily unavailable")");
    // The local API keeps the store's own worker: saving goes on.
    auto local = host_->call("local_api", {{"method", "GET"}, {"path", "documents"}});
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->resolved) << local->json;
  }
  // Once the guard is gone, calls run again; the failed start leaves nothing that holds up the
  // next call.
  auto answer = host_->call("local_api", {{"method", "GET"}, {"path", "documents"}});
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->resolved) << answer->json;
}

TEST_F(DispatcherTest, UnregisteredStateRejects) {
  // With no AppState registered, a command rejects and names itself.
  TestHost host(nullptr, dir_.path());
  auto answer = host.call("local_info", Json::object());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->json, R"("state not registered for command `local_info`")");
}

}  // namespace
}  // namespace qv
