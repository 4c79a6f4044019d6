/*
 * Drives run_shell_command through a MemoryCall that records whether the call was resolved and
 * with what JSON. The tests check the table's refusals, argument errors, the label check,
 * window.close's callback and the dot rule of is_shell_command.
 */
#include "shell/shell_commands.h"

#include <gtest/gtest.h>

#include "call/memory_call.h"

namespace qv {
namespace {

struct Answer {
  bool resolved = false;
  std::string json;
};

// The MemoryCall's callback stores the answer; when no answer comes, the result keeps resolved
// false and an empty json.
Answer run(const std::string& name, Json args, bool opener, std::function<void()> close = {}) {
  Answer answer;
  MemoryCall call(name, std::move(args), [&](bool resolved, const std::string& json) {
    answer = Answer{resolved, json};
  });
  // No window: every case below is refused before one would be touched, or only closes it.
  run_shell_command(call, ShellTargets{nullptr, "main", opener, std::move(close)});
  return answer;
}

// The second and third cases send the same address and differ only in the opener flag, so the
// rejection text shows whether the table or the opener refused it.
TEST(ShellCommands, TheTableGrantsOnlyItsCommandsAndTheirFacilities) {
  struct Case {
    const char* name;
    const char* cmd;
    Json args;
    bool opener;
    const char* rejection;
  } cases[] = {
      {"a name outside the table", "window.set_size", Json{{"label", "main"}}, true,
       R"("shell command window.set_size is not allowed")"},
      // (an address the opener would refuse too, so that a broken grant never opens a browser)
      {"the opener's command without the opener", "opener.open_address",
       Json{{"address", "http://example.com/"}}, false,
       R"("shell command opener.open_address is not allowed")"},
      {"an address the opener refuses", "opener.open_address",
       Json{{"address", "http://example.com/"}}, true,
       R"("address not allowed by the opener scope")"},
      {"a missing argument", "opener.open_address", Json::object(), true,
       R"("invalid argument `address` for command `opener.open_address`: missing required argument")"},
      {"another window's title", "window.set_title", Json{{"label", "other"}, {"title", "T"}}, true,
       R"("window other not found")"},
      {"a title that is not text", "window.set_title", Json{{"label", "main"}, {"title", 3}}, true,
       R"("invalid argument `title` for command `window.set_title`: expected text")"},
      {"closing another window", "window.close", Json{{"label", "other"}}, true,
       R"("window other not found")"},
  };
  // Every case here must be rejected with its exact message; a failing expectation prints the
  // case's description.
  for (const Case& c : cases) {
    Answer answer = run(c.cmd, c.args, c.opener);
    EXPECT_FALSE(answer.resolved) << c.name;
    EXPECT_EQ(answer.json, c.rejection) << c.name;
  }
}

TEST(ShellCommands, WindowCloseClosesTheWindowItNames) {
  int closed = 0;
  // The opener is off here: window.close needs no facility, so it runs anyway and calls `close`
  // exactly once.
  Answer answer = run("window.close", Json{{"label", "main"}}, false, [&] { ++closed; });
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.json, "null");
  EXPECT_EQ(closed, 1);
}

// Only the dot decides: "opener.open_path" is not in the table, yet it is the shell's, and
// run_shell_command would refuse it.
TEST(ShellCommands, ANameWithADotIsTheShells) {
  EXPECT_TRUE(is_shell_command("window.set_title"));
  EXPECT_TRUE(is_shell_command("opener.open_path"));
  EXPECT_FALSE(is_shell_command("local_api"));
  EXPECT_FALSE(is_shell_command("local_inf"));
}

}  // namespace
}  // namespace qv
