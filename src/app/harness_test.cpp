// qv-harness's line protocol, run as its users run it: lines in, lines out.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/host_testing.h"

namespace qv {
namespace {

using testing::TempDir;

// Writes `input` to a file in a scratch directory apart from `data_dir`, runs the harness with
// standard input and output redirected to files there, and returns the output split into lines.
// `data_dir` is single-quoted in the shell command; `flags` is appended as it stands.
std::vector<std::string> run_harness(const std::string& data_dir, const std::string& input,
                                     const char* flags = "") {
  TempDir io;
  std::ofstream(io.path() + "/in") << input;
  std::string cmd = std::string(QV_HARNESS_PATH) + " --data-dir '" + data_dir + "' " + flags +
                    " <" + io.path() + "/in >" + io.path() + "/out";
  // EXPECT rather than ASSERT, so the lines are still read and compared when the status is not 0;
  // std::system gives the raw wait status, and 0 means a normal exit with code 0.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(io.path() + "/out");
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

TEST(Harness, AnswersEachLineInTurn) {
  TempDir dir;
  auto lines = run_harness(
      dir.path(),
      R"({"id":1,"cmd":"local_info","args":{}})"
      "\n"
      R"({"id":"two","cmd":"local_inf","args":{}})"
      "\n"
      "not json\n"
      R"({"id":[3],"cmd":"local_wipe","args":{"confirm":"no"}})"
      "\n"
      R"({"id":4,"cmd":"local_api","args":{"method":"post","path":"documents","body":{"title":"T"}}})"
      "\n");
  // One answer per input line, in input order, even for a line that is not JSON at all.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], R"({"id":1,"resolve":{"documentCount":0,"dataDir":)" +
                          dump_json(Json(dir.path())) +
                          R"(,"apiBaseUrl":"https://api.quorvane.ai","version":"0.1.0"}})");
  EXPECT_EQ(lines[1], R"({"id":"two","reject":"command local_inf not found"})");
  // A line that does not parse has no id to answer under, so the answer carries null.
  EXPECT_EQ(lines[2], R"({"id":null,"reject":"invalid command line"})");
  EXPECT_EQ(lines[3], R"({"id":[3],"reject":"CONFIRMATION_REQUIRED"})");
  // The lower-case "post" is accepted; a created document answers status 201 and echoes its fields
  // under "data".
  Json created = parse_json(lines[4]).value();
  EXPECT_EQ(created["id"], 4);
  EXPECT_EQ(created["resolve"]["status"], 201);
  EXPECT_EQ(created["resolve"]["data"]["title"], "T");
}

TEST(Harness, AnswersUnderTheLinesOwnIdWhatItCannotCarryOut) {
  TempDir dir;
  // The arguments nest 1,000,000 levels and the id 100,000. The deep arguments are rejected under
  // the line's own id "L4", while the deep id leaves no id to answer under, so that line becomes
  // an invalid command line with a null id.
  const std::string deep_args = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string deep_id = std::string(100'000, '[') + std::string(100'000, ']');
  auto lines = run_harness(
      dir.path(),
      R"({"id":"L1","args":{}})"
      "\n"
      R"({"id":"L2","cmd":7})"
      "\n"
      R"({"id":"L3","cmd":null})"
      "\n"
      R"({"id":"L4","cmd":"local_api","args":{"method":"GET","path":"documents","body":)" +
          deep_args + "}}\n" + R"({"id":)" + deep_id + R"(,"cmd":"local_info"})" + "\n" +
          R"({"id":"\ud800","cmd":"local_inf"})" + "\n");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], R"({"id":"L1","reject":"invalid call: `cmd` is not a string"})");
  EXPECT_EQ(lines[1], R"({"id":"L2","reject":"invalid call: `cmd` is not a string"})");
  EXPECT_EQ(lines[2], R"({"id":"L3","reject":"invalid call: `cmd` is not a string"})");
  EXPECT_EQ(lines[3], R"({"id":"L4","reject":"invalid call: nested deeper than 1000 levels"})");
  EXPECT_EQ(lines[4], R"({"id":null,"reject":"invalid command line"})");
  EXPECT_EQ(lines[5], "{\"id\":\"\uFFFD\",\"reject\":\"command local_inf not found\"}");
}

TEST(Harness, ConcurrentModeAnswersEveryCall) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 40; ++i) {
    input += R"({"id":)" + std::to_string(i) +
             R"(,"cmd":"local_api","args":{"method":"GET","path":"documents"}})" + "\n";
  }
  auto lines = run_harness(dir.path(), input, "--concurrent");
  // Concurrent answers may arrive in any order, so the test checks their count, their statuses and
  // that all 40 ids are distinct, not their positions.
  ASSERT_EQ(lines.size(), 40u);
  std::set<int> ids;
  for (const std::string& line : lines) {
    Json answer = parse_json(line).value();
    EXPECT_EQ(answer["resolve"]["status"], 200) << line;
    ids.insert(answer["id"].get<int>());
  }
  EXPECT_EQ(ids.size(), 40u);
}

}  // namespace
}  // namespace qv
