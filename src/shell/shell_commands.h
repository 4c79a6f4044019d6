// The shell commands: the page's calls that the window shell answers itself, named
// "<facility>.<action>". One table both grants and runs them:
//   "window.set_title" {label, title}   sets the title of the window named `label`
//   "window.close" {label}              closes the window named `label` (the page unloads first)
//   "opener.open_address" {address}      opens the address on the desktop (with the opener)
// Any other name with a "." is a shell command that is not allowed.
//
// Thread rules: main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

#include "call/command_call.h"

namespace qv {

// What the shell commands act on.
struct ShellTargets {
  GtkWindow* window = nullptr;
  std::string_view window_label;
  bool opener = false;          // the opener facility was added
  std::function<void()> close;  // unloads the page and ends, as a close the page let through
};

// True for a name in the shell's namespace (it has a "."): run_shell_command answers it.
bool is_shell_command(std::string_view name);

// Answers `call`, a shell command: null when it was carried out, else the reason as a JSON
// string ("shell command X is not allowed", an argument error, "window X not found", …).
void run_shell_command(CommandCall& call, const ShellTargets& targets);

}  // namespace qv
