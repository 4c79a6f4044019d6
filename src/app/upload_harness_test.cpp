// The four upload commands through qv-harness against the qv-fake-service program, line by line,
// as benchmarks and bug reports use them: sign in, plan, upload with its events, plan again,
// decline; then the service's own log of what it received.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/host_testing.h"
#include "store/router.h"
#include "store/store.h"
#include "store/versions.h"
#include "upload/upload_testing.h"
#include "upload/version_replay.h"
#include "util/base64.h"
#include "util/handle.h"
#include "util/result_testing.h"
#include "util/timestamp.h"

namespace qv {
namespace {

using testing::TempDir;

// The harness keeps the session's refresh token in the user keyring under the program's own
// name. It runs in a user namespace of its own, whose user keyring is a fresh one, so that the
// real entry of whoever runs the tests stays untouched.
bool private_keyring_available() { return std::system("unshare -U -r true 2>/dev/null") == 0; }

// The test's environment, passed on to the spawned service.
extern "C" char** environ;

// qv-fake-service with one user, logging its requests to `log` when it is stopped.
class FakeServiceProgram {
 public:
  // Starts the service with its stdout on a pipe and reads the port it prints first. Any failure
  // leaves the port at 0.
  explicit FakeServiceProgram(const std::string& log) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child does not keep the read end of the pipe.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {QV_FAKE_SERVICE_PATH, "--user", "ada@example.com:pw:Ada", "--log",
                          log.c_str(),          nullptr};
    if (posix_spawn(&pid_, QV_FAKE_SERVICE_PATH, &actions, nullptr, const_cast<char**>(argv),
                    environ) != 0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets the read see end of file if the child dies before
    // printing a port.
    close(out[1]);
    Handle<FILE, fclose> lines(fdopen(out[0], "r"));
    if (fscanf(lines.get(), "%d", &port_) != 1) port_ = 0;
  }
  ~FakeServiceProgram() { stop(); }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  // Ends the program; true when it exited normally (its log is then written).
  bool stop() {
    // Calling this again after the program has stopped does nothing and answers false.
    if (pid_ == 0) return false;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

// A file that cannot be opened gives no lines.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Feeds `input` to the harness on stdin and gives its stdout lines. The harness runs in its own
// user namespace, with the API URL set in its environment.
std::vector<std::string> run_harness(const std::string& data_dir, const std::string& api_url,
                                     const std::string& input) {
  TempDir io;
  std::ofstream(io.path() + "/in") << input;
  std::string cmd = "QUORVANE_API_URL='" + api_url + "' unshare -U -r " + QV_HARNESS_PATH +
                    " --data-dir '" + data_dir + "' <" + io.path() + "/in >" + io.path() + "/out";
  // A nonzero exit fails the test, but whatever output exists is still returned.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return read_lines(io.path() + "/out");
}

TEST(UploadHarness, SignInPlanUploadWithEventsPlanAgainDecline) {
  if (!private_keyring_available()) GTEST_SKIP() << "no user namespace for a private key store";
  TempDir dir;
  FakeServiceProgram fake(dir.path() + "/requests.log");
  ASSERT_GT(fake.port(), 0);
  std::string id, saved_minute;
  {
    auto store = open_store(dir.path() + "/docs.sqlite3");
    ASSERT_QV_OK(store);
    id = run_local_api(**store, "POST", "documents", Json{{"title", "Notes"}})
             .data["id"]
             .get<std::string>();
    run_local_api(**store, "POST", "documents/" + id + "/sync",
                  Json{{"after", 0},
                       {"clientId", "page"},
                       {"updates", {base64_encode(testing::text_update(3, "first words"))}}});
    run_local_api(**store, "POST", "documents/" + id + "/snapshot",
                  Json{{"contentJson", {{"type", "doc"}}}, {"plainText", "first words"}});
    run_local_api(**store, "POST", "documents/" + id + "/star", Json{{"starred", true}});
    auto versions = list_versions(**store, id);
    ASSERT_TRUE(versions.ok() && versions->size() == 1u);
    // The saved version's local minute is part of the name that autoLabel produces for it.
    saved_minute = local_minute(versions->front().created_at);
  }

  // The channel id 7 is what tags the upload's event lines.
  const std::string upload_args =
      R"({"request":{"ids":[")" + id +
      R"("],"keepAuto":null,"autoLabel":"Saved · {{when}}"},"onEvent":{"__channel":7}})";
  std::vector<std::string> lines = run_harness(
      dir.path(), fake.base_url(),
      R"({"id":1,"cmd":"sync_plan","args":{}})"
      "\n"
      R"({"id":2,"cmd":"auth_login","args":{"email":"ada@example.com","password":"pw"}})"
      "\n"
      R"({"id":3,"cmd":"sync_plan","args":{}})"
      "\n"
      R"({"id":4,"cmd":"sync_upload","args":)" +
          upload_args +
          "}\n"
          R"({"id":5,"cmd":"sync_plan","args":{}})"
          "\n"
          R"({"id":6,"cmd":"sync_decline","args":{}})"
          "\n"
          R"({"id":7,"cmd":"sync_prompt_state","args":{}})"
          "\n"
          R"({"id":8,"cmd":"auth_logout","args":{}})"
          "\n"
          R"({"id":9,"cmd":"sync_prompt_state","args":{}})"
          "\n");
  // Nine answers plus the upload's two event lines.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], R"({"id":1,"reject":"NOT_SIGNED_IN"})");
  EXPECT_EQ(parse_json(lines[1]).value()["resolve"]["status"], 200) << lines[1];

  Json plan = parse_json(lines[2]).value()["resolve"];
  ASSERT_EQ(plan["docs"].size(), 1u) << lines[2];
  EXPECT_EQ(plan["docs"][0]["id"], id);
  EXPECT_EQ(plan["docs"][0]["autoVersions"], 1);
  // The fake service's limit is what sets the maximum here.
  EXPECT_EQ(plan["maxAutoVersions"], 50);

  // The events arrive before the upload's own answer.
  EXPECT_EQ(lines[3], R"({"channel":7,"event":{"type":"docStarted","id":")" + id +
                          R"(","index":0,"total":1}})");
  Json done = parse_json(lines[4]).value()["event"];
  EXPECT_EQ(done["type"], "docDone") << lines[4];
  EXPECT_EQ(lines[5], R"({"id":4,"resolve":{"uploaded":1,"failed":0}})");
  // Once uploaded, the document leaves the plan.
  EXPECT_EQ(parse_json(lines[6]).value()["resolve"]["docs"], Json::array()) << lines[6];
  EXPECT_EQ(lines[7], R"({"id":6,"resolve":null})");
  Json prompt = parse_json(lines[8]).value()["resolve"];
  EXPECT_TRUE(parse_rfc3339(prompt["declinedAt"].get<std::string>()).has_value()) << lines[8];
  EXPECT_EQ(lines[9], R"({"id":8,"resolve":null})");
  // After logout there is no account, so there is no decline to report.
  EXPECT_EQ(lines[10], R"({"id":9,"resolve":{"declinedAt":null}})");

  // What the service received, in order; the state's session id is new for every upload.
  ASSERT_TRUE(fake.stop());
  std::vector<std::string> log = read_lines(dir.path() + "/requests.log");
  const std::string base = "POST /api/docs-hub/documents/" + done["cloudId"].get<std::string>();
  ASSERT_EQ(log.size(), 11u);
  const std::string sync_prefix =
      base + R"(/sync {"after":0,"clientId":"desktop-upload","sessionId":")";
  // The session id changes with every upload, so only the part before it is compared.
  EXPECT_TRUE(log[4].starts_with(sync_prefix)) << log[4];
  log[4] = sync_prefix + "…";
  // Only the plans after sign-in ask for limits; decline and prompt state send nothing. The upload
  // creates the document, syncs it, and replays the snapshot, the named version and the star.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "POST /auth/login",
                     "GET /api/docs-hub/me",
                     "GET /api/docs-hub/me/limits",
                     R"(POST /api/docs-hub/documents {"title":"Notes"})",
                     sync_prefix + "…",
                     base + R"(/snapshot {"contentJson":{"type":"doc"},"plainText":"first words"})",
                     base + R"(/versions {"name":"Saved · )" + saved_minute + R"("})",
                     base + R"(/snapshot {"contentJson":{"type":"doc"},"plainText":"first words"})",
                     base + R"(/star {"starred":true})",
                     "GET /api/docs-hub/me/limits",
                     "POST /auth/logout",
                 }));
}

}  // namespace
}  // namespace qv
