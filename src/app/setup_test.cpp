/*
 * Checks setup from outside: how a QUORVANE_API_URL value is chosen and trimmed, that a first
 * start creates missing parents and a database in WAL mode, and that the data directory, database,
 * write-ahead log and shared-memory file get owner-only modes under a usual umask, also when found
 * wider. Start failures are checked by running the harness binary, which starts as the program
 * does, and reading its exit status and standard error. The mode tests keep the returned AppState
 * alive, so the -wal and -shm files exist when their modes are read.
 */
#include "app/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "app/host_testing.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using testing::TempDir;

// The prefix test is case-sensitive and anchored at the first byte, so an upper-case scheme, a
// leading space, a missing slash or another scheme all fall back to the built-in default. Trailing
// slashes are stripped after the choice, but a path after the host is kept. The empty string falls
// back because it has no prefix.
TEST(AccountBaseUrl, TakesOnlyExactHttpPrefixes) {
  struct Case {
    const char* env;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "https://api.quorvane.ai"},
      {"", "https://api.quorvane.ai"},
      {"https://staging.example.test///", "https://staging.example.test"},
      {"http://127.0.0.1:8787/", "http://127.0.0.1:8787"},
      {"http://127.0.0.1:8787/base", "http://127.0.0.1:8787/base"},
      {"HTTPS://staging.example.test", "https://api.quorvane.ai"},
      {" https://staging.example.test", "https://api.quorvane.ai"},
      {"ftp://staging.example.test", "https://api.quorvane.ai"},
      {"https:/staging.example.test", "https://api.quorvane.ai"},
      {"https://caf\xe9.test", "https://api.quorvane.ai"},  // not UTF-8
  };
  // The unset case prints as "(unset)", since streaming a null char pointer is undefined.
  for (const Case& c : cases) {
    EXPECT_EQ(account_base_url(c.env), c.expected) << (c.env ? c.env : "(unset)");
  }
}

TEST(Setup, FirstStartCreatesTheDirectoryAndAWalDatabase) {
  TempDir root;
  // Two parent levels are missing, so this also shows that create_directories makes them.
  std::string dir = root.path() + "/deep/er/ai.quorvane.docs";
  auto state = setup_app_state(dir);
  ASSERT_TRUE(state.ok()) << state.error().message;
  auto conn = (*state)->store->lock();
  auto stmt = Statement::prepare(conn.conn(), "PRAGMA journal_mode");
  ASSERT_QV_OK(stmt);
  ASSERT_QV_OK(stmt->step());
  EXPECT_EQ(stmt->column_bytes(0), "wal");
  EXPECT_TRUE(std::filesystem::exists(dir + "/docs.sqlite3"));
}

// The process's umask for one test, as the user's session sets it.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : before_(::umask(mask)) {}
  ~UmaskFor() { ::umask(before_); }

 private:
  mode_t before_;
};

// The permission bits of `path`; -1 when it is not there.
int mode_of(const std::string& path) {
  struct stat st {};
  // All 07777 bits are kept, so a stray setuid, setgid or sticky bit fails the exact comparison; a
  // missing file gives -1.
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The data directory and the database with its write-ahead log and shared-memory index, and the
// mode each must have.
std::vector<std::pair<std::string, int>> private_paths(const std::string& dir) {
  const std::string db = dir + "/docs.sqlite3";
  return {{dir, 0700}, {db, 0600}, {db + "-wal", 0600}, {db + "-shm", 0600}};
}

TEST(Setup, TheDataDirectoryAndTheDatabaseAreTheUsersAlone) {
  // Under 022, SQLite and mkdir would give 0644 files and 0755 directories, so the expected modes
  // show that setup sets them itself.
  UmaskFor usual(022);
  TempDir root;
  const std::string dir = root.path() + "/share/ai.quorvane.docs";
  auto state = setup_app_state(dir);
  ASSERT_TRUE(state.ok()) << state.error().message;
  for (const auto& [path, mode] : private_paths(dir)) {
    EXPECT_EQ(mode_of(path), mode) << path << " has mode " << std::oct << mode_of(path);
  }
  // The parents keep 0777 minus the umask, 0755 here; only the data directory is private.
  EXPECT_EQ(mode_of(root.path() + "/share"), 0755);  // the parents as the platform makes them
}

TEST(Setup, PrivateFilesFoundWiderAreTightened) {
  UmaskFor usual(022);
  TempDir root;
  const std::string dir = root.path() + "/ai.quorvane.docs";
  // While this state is alive, the -wal and -shm files stay on disk for the chmod below.
  auto first = setup_app_state(dir);  // stays open, so its log and index stay there
  ASSERT_TRUE(first.ok()) << first.error().message;
  for (const auto& [path, mode] : private_paths(dir)) {
    // Adding 0055 opens read and execute to group and others; for a file, 0600 | 0055 = 0655,
    // which the second setup must mask back to 0600.
    ASSERT_EQ(::chmod(path.c_str(), mode | 0055), 0) << path;
  }
  auto second = setup_app_state(dir);
  ASSERT_TRUE(second.ok()) << second.error().message;
  for (const auto& [path, mode] : private_paths(dir)) {
    EXPECT_EQ(mode_of(path), mode) << path << " has mode " << std::oct << mode_of(path);
  }
}

// The harness starts exactly as the program does, so its exit shows how a start fails.
struct HarnessRun {
  int status = -1;
  std::string err;
};

HarnessRun run_harness(const std::string& data_dir) {
  TempDir out;
  std::string cmd = std::string(QV_HARNESS_PATH) + " --data-dir '" + data_dir +
                    "' </dev/null >/dev/null 2>" + out.path() + "/err";
  // std::system returns a wait status: a normal exit gives its code, and a death by signal is
  // recorded as -1.
  int raw = std::system(cmd.c_str());
  HarnessRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream f(out.path() + "/err");
  run.err.assign(std::istreambuf_iterator<char>(f), {});
  return run;
}

TEST(Setup, StartFailsWith101OnADirectoryThatCannotBeCreated) {
  TempDir root;
  std::ofstream(root.path() + "/plain-file") << "x";
  // The parent is a plain file, so creating the directory fails with ENOTDIR, whose system text
  // the error must carry.
  HarnessRun run = run_harness(root.path() + "/plain-file/ai.quorvane.docs");
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find("fatal: setup failed: cannot create the data directory"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Not a directory"), std::string::npos) << run.err;
}

TEST(Setup, StartFailsWith101OnAFileThatIsNotADatabase) {
  TempDir root;
  // Four KiB of one repeated byte lacks SQLite's file header, so opening the store fails and
  // SQLite's own message reaches standard error.
  std::ofstream(root.path() + "/docs.sqlite3") << std::string(4096, 'n');
  HarnessRun run = run_harness(root.path());
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.err.find("fatal: setup failed: file is not a database"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace qv
