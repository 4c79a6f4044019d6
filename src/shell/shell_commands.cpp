/*
 * Answers the page's shell commands from one table. run_shell_command looks the call's name up in
 * kShellCommands and checks that the row's facility was added to ShellTargets. It then runs the
 * row's function and turns its Status into the call's single answer: null, or the error message as
 * a JSON string.
 */
#include "shell/shell_commands.h"

#include "call/command_args.h"
#include "shell/opener.h"

namespace qv {
namespace {

using Run = Status (*)(const CommandArgs& args, const ShellTargets& targets);

// One row both grants and runs a command: `facility` points at a bool member of ShellTargets that
// must be true before `run` is called.
struct ShellCommand {
  std::string_view name;
  bool ShellTargets::*facility;  // the facility the command needs; null: always there
  Run run;
};

Status set_title(const CommandArgs& args, const ShellTargets& targets) {
  QV_TRY_ASSIGN(std::string label, args.text("label"));
  QV_TRY_ASSIGN(std::string title, args.text("title"));
  // The shell has a single window, so any label other than its own is refused before the title
  // changes.
  if (label != targets.window_label) return Error{"window " + label + " not found"};
  gtk_window_set_title(targets.window, title.c_str());
  return ok_status();
}

Status close_window(const CommandArgs& args, const ShellTargets& targets) {
  QV_TRY_ASSIGN(std::string label, args.text("label"));
  if (label != targets.window_label) return Error{"window " + label + " not found"};
  // An empty `close` still counts as carried out and resolves with null.
  if (targets.close) targets.close();
  return ok_status();
}

Status open_address_command(const CommandArgs& args, const ShellTargets&) {
  QV_TRY_ASSIGN(std::string address, args.text("address"));
  return open_address(address);
}

constexpr ShellCommand kShellCommands[] = {
    {"window.set_title", nullptr, set_title},
    {"window.close", nullptr, close_window},
    {"opener.open_address", &ShellTargets::opener, open_address_command},
};

}  // namespace

// Any dotted name is the shell's, listed or not, so an unlisted one such as "window.set_size"
// comes here and is refused.
bool is_shell_command(std::string_view name) { return name.find('.') != std::string_view::npos; }

void run_shell_command(CommandCall& call, const ShellTargets& targets) {
  // This default answers both a name absent from the table and a row whose facility is off, e.g.
  // "opener.open_address" with targets.opener false.
  Status status = Error{"shell command " + call.name() + " is not allowed"};
  for (const ShellCommand& command : kShellCommands) {
    if (command.name != call.name()) continue;
    if (!command.facility || targets.*command.facility) {
      status = command.run(CommandArgs(call), targets);
    }
    // The table's names are distinct, so the first match ends the search whether or not its
    // command ran.
    break;
  }
  if (status.ok()) {
    call.resolve("null");
  } else {
    call.reject(Json(status.error().message));
  }
}

}  // namespace qv
