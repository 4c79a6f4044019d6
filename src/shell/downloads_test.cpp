/*
 * Tests the pure naming functions with tables of inputs and expected names, then tests
 * create_download_file and download_folder against the real file system inside a fresh temporary
 * folder that the DownloadFolder fixture makes before each test and deletes after it. The naming
 * tables check separators, dots, control characters and invalid UTF-8, extensions chosen from
 * media types, and numbered names cut to 255 bytes. The file tests check that a taken name,
 * including a dangling symbolic link, moves on to the next free number without changing or
 * following what is there. The folder test points GLib at a user-dirs.dirs of its own and must
 * restore the environment afterwards.
 */
#include "shell/downloads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/result_testing.h"

namespace qv {
namespace {

TEST(Downloads, OnlyTheAppPagesOwnFilesAreDownloads) {
  EXPECT_TRUE(is_page_download("blob:app://localhost/0b1d5c9e-5d46-4a0e-9b2f-1c1f6f0c2b44"));
  EXPECT_FALSE(is_page_download("blob:app://evil/0b1d5c9e"));
  EXPECT_FALSE(is_page_download("blob:https://example.com/0b1d5c9e"));
  EXPECT_FALSE(is_page_download("app://localhost/index.html"));
  EXPECT_FALSE(is_page_download("data:text/plain,x"));
}

TEST(Downloads, FileNamesNeverLeaveTheFolder) {
  struct Case {
    std::string suggested;
    std::string name;
  };
  // Traced by hand: in "../../etc/passwd" both slashes become blanks, giving ".. .. etc passwd",
  // and then only the leading dots are removed, so " .. etc passwd" keeps its leading blank;
  // blanks are never trimmed, as " A & B .html" shows.
  const Case cases[] = {
      {"Plan.md", "Plan.md"},
      {"notes .md", "notes .md"},
      {" A & B .html", " A & B .html"},
      {"회의록.txt", "회의록.txt"},
      {"../../etc/passwd", " .. etc passwd"},
      {"a/b\\c.md", "a b c.md"},
      {"..", "Untitled document"},
      {".", "Untitled document"},
      {"...hidden.md", "hidden.md"},
      {"", "Untitled document"},
      {"  ", "Untitled document"},
      // Nothing but dots and blanks before the extension: a name of its own, the extension kept.
      {".. .md", "Untitled document.md"},
      {" . .txt", "Untitled document.txt"},
      {"\xe3\x80\x80.html", "Untitled document.html"},  // U+3000, an ideographic blank
      {"a .md", "a .md"},
      {std::string("a\0b.md", 6), "ab.md"},
      {"a\nb\tc\x7f.md", "abc.md"},
      {"a\xc2\x85z.md", "az.md"},            // U+0085, a C1 control
      {"bad\xff.md", "bad\xef\xbf\xbd.md"},  // an invalid byte becomes U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

// The media type is matched without regard to case and to parameters after ';', and a name whose
// last dot is followed by a blank gets an extension added.
TEST(Downloads, ANameWithoutExtensionGetsTheOneOfItsMediaType) {
  struct Case {
    std::string name;
    std::string media_type;
    std::string with;
  };
  const Case cases[] = {
      {"Plan.md", "text/plain", "Plan.md"},
      {"Untitled document", "text/markdown", "Untitled document.md"},
      {"Untitled document", "text/markdown;charset=utf-8", "Untitled document.md"},
      {"notes", "TEXT/HTML", "notes.html"},
      {"notes", "text/plain", "notes.txt"},
      {"notes", "text/csv", "notes.txt"},
      {"Mr. Smith", "text/plain", "Mr. Smith.txt"},  // a dot before a blank is no extension
      {"picture", "image/png", "picture.bin"},
      {"picture", "", "picture.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_extension(c.name, c.media_type), c.with) << c.name << " " << c.media_type;
  }
}

TEST(Downloads, NumberedNamesGoBeforeTheExtensionAndFitTheFileSystem) {
  EXPECT_EQ(numbered_file_name("notes.md", 0), "notes.md");
  EXPECT_EQ(numbered_file_name("notes.md", 1), "notes (1).md");
  EXPECT_EQ(numbered_file_name("notes.md", 12), "notes (12).md");
  EXPECT_EQ(numbered_file_name("notes", 2), "notes (2)");
  // Only the last dot starts the extension, so the counter goes between "a.tar" and ".gz".
  EXPECT_EQ(numbered_file_name("a.tar.gz", 1), "a.tar (1).gz");
  EXPECT_EQ(numbered_file_name("Mr. Smith and the very long sentence that follows", 1),
            "Mr. Smith and the very long sentence that follows (1)");
  EXPECT_EQ(numbered_file_name("Mr. Smith", 1), "Mr. Smith (1)");  // no blank in an extension

  // 120 Korean characters are 360 bytes: cut by whole characters to 255 with the extension.
  std::string korean;
  for (int i = 0; i < 120; ++i) korean += "한";
  // Each "한" is 3 bytes, so the stem is 360 bytes before cutting; with n = 1 the counter " (1)"
  // takes 4 bytes and ".md" 3, leaving at most 248, cut down to 246 (82 whole characters); with n
  // = 9999 the 7-byte counter leaves 245, cut to 243; with n = 0 the stem is 252.
  for (int n : {0, 1, 9999}) {
    std::string name = numbered_file_name(korean + ".md", n);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 3), ".md");
    std::string counter = n ? " (" + std::to_string(n) + ")" : "";
    std::string stem = name.substr(0, name.size() - 3 - counter.size());
    EXPECT_EQ(stem.size() % 3, 0u) << n;  // no character cut in two
    EXPECT_GT(stem.size(), 240u);
    EXPECT_EQ(name.substr(stem.size(), counter.size()), counter);
  }
}

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the created folder's name over the XXXXXX in place, so after the call
    // `pattern` holds the folder's path.
    char pattern[] = "/tmp/qv-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Removes the folder and everything a test left in it, so each test starts from an empty folder.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
};

// Both the plain name and its first numbered form are taken, so the next free one is " (2)"; the
// second call gets " (3)" because the first call's empty file now holds " (2)".
TEST_F(DownloadFolder, ATakenNameGetsTheNextFreeNumberAndNothingIsOverwritten) {
  write(dir_ + "/notes.md", "first");
  write(dir_ + "/notes (1).md", "second");
  Result<std::string> path = create_download_file(dir_, "notes.md");
  ASSERT_TRUE(path.ok()) << path.error().message;
  EXPECT_EQ(*path, dir_ + "/notes (2).md");
  // The function only creates the file; writing the download into it is left to the caller.
  EXPECT_EQ(read(*path), "");
  EXPECT_EQ(read(dir_ + "/notes.md"), "first");
  EXPECT_EQ(read(dir_ + "/notes (1).md"), "second");

  Result<std::string> again = create_download_file(dir_, "notes.md");
  ASSERT_QV_OK(again);
  EXPECT_EQ(*again, dir_ + "/notes (3).md");
}

TEST_F(DownloadFolder, ALinkAtTheNameIsNeverFollowed) {
  // The link points at a file that does not exist, yet its name still counts as taken.
  ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/notes.md").c_str()), 0);
  Result<std::string> path = create_download_file(dir_, "notes.md");
  ASSERT_QV_OK(path);
  EXPECT_EQ(*path, dir_ + "/notes (1).md");
  // The link's target must still be missing, which shows that nothing was created through the
  // link.
  EXPECT_NE(access((dir_ + "/elsewhere").c_str(), F_OK), 0);
}

// The "folder" is a regular file, so no file can be created inside it, and the error message must
// name the download.
TEST_F(DownloadFolder, AFolderThatCannotHoldFilesIsReported) {
  write(dir_ + "/file", "");
  Result<std::string> path = create_download_file(dir_ + "/file", "notes.md");
  ASSERT_FALSE(path.ok());
  EXPECT_NE(path.error().message.find("notes.md"), std::string::npos);
}

// GLib reads user-dirs.dirs from $XDG_CONFIG_HOME and caches the special folders, so after each
// rewrite of the file its cache must be reloaded for download_folder to see the new value.
TEST_F(DownloadFolder, TheUsersDownloadFolderIsCreatedWhenMissingOrReportedWhenItCannotBe) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  auto use_download_dir = [&](const std::string& folder) {
    write(dir_ + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + folder + "\"\n");
    g_reload_user_special_dirs_cache();
  };

  use_download_dir(dir_ + "/deep/Downloads");
  Result<std::string> folder = download_folder();
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  EXPECT_EQ(*folder, dir_ + "/deep/Downloads");
  struct stat info {};
  EXPECT_EQ(stat(folder->c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));

  // A path under a regular file can never be created, so download_folder must report an error.
  write(dir_ + "/file", "");
  use_download_dir(dir_ + "/file/Downloads");
  EXPECT_FALSE(download_folder().ok());

  // Puts back the variable as it was, or removes it, and reloads the cache so that later tests see
  // the real download folder.
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  g_reload_user_special_dirs_cache();
}

}  // namespace
}  // namespace qv
