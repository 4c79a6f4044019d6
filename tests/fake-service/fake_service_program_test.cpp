// The account service fake as a separate program, the way end-to-end tests start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/cloud_commands.h"
#include "cloud/cloud_testing.h"
#include "util/handle.h"
#include "util/result_testing.h"

// The environment handed to the spawned program by posix_spawn.
extern char** environ;

namespace qv {
namespace {

TEST(FakeServiceProgram, PrintsItsPortServesSignInAndStopsOnTerm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {QV_FAKE_SERVICE_PATH,     "--port", "0", "--user",
                        "ada@example.com:pw:Ada", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, QV_FAKE_SERVICE_PATH, &actions, nullptr,
                        const_cast<char* const*>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, fscanf sees end of file instead of blocking if the child
  // exits without printing.
  close(out[1]);
  Handle<FILE, fclose> lines(fdopen(out[0], "r"));
  int port = 0;
  // The program prints the port it bound before anything else.
  ASSERT_EQ(fscanf(lines.get(), "%d", &port), 1);
  ASSERT_GT(port, 0);

  char pattern[] = "/tmp/qv-fake-program-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  {
    AppState app;
    // The local store lives in the temporary directory removed below.
    app.store = *open_store(std::string(pattern) + "/docs.sqlite3");
    app.cloud = make_cloud_state("http://127.0.0.1:" + std::to_string(port), *HttpClient::create());
    app.cloud->key_service = testing::unique_key_service();
    auto answer = commands::auth_login(app, "ada@example.com", "pw");
    ASSERT_QV_OK(answer);
    EXPECT_EQ(parse_json(*answer).value()["data"]["user"]["name"], "Ada");
    EXPECT_TRUE(cached_account_id(*app.cloud).has_value());
    auto created =
        commands::cloud_api(app, "POST", "/api/docs-hub/documents", Json{{"title", "A"}});
    EXPECT_TRUE(created->starts_with(R"({"status":201,)")) << *created;
    EXPECT_EQ(*commands::auth_logout(app), "null");
    // Signing out must also remove the stored refresh token.
    EXPECT_EQ(load_refresh_token(*app.cloud), std::nullopt);
  }
  std::filesystem::remove_all(pattern);

  // The program is expected to exit normally with status 0 on SIGTERM.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv
