// The window shell: our own small layer over GTK 3 and WebKitGTK that turns the configuration
// into the running program. A ShellBuilder collects the facilities (opener, window state), the
// claim and setup hooks and the command handler (the program's entry wires in its dispatcher);
// the Shell it builds runs the event loop:
//   start: the claim hook says whether this process serves the data. When another one does, the
//   start asks it on the session bus (under the id of the data folder, single_instance.h) to
//   bring its window to the front, and ends once it has (status 0); meanwhile it tries the claim
//   again for a while, since a program that is closing lets the data go. If neither has come
//   within a moment, a small window says that the program is already running, in the page's
//   language, and stays until the user closes it (the start then ends, status 101) or the wait
//   ends otherwise. The process that serves the data is a GtkApplication under that id.
//   first turn: the window of the configuration is created (with its saved state), the start
//   page begins to load, the setup hook runs, then the window shows; command calls from the page
//   follow on the same loop, so none is handled before the hook has returned. A failing claim or
//   setup hook shows its reason in a small error window instead, and the start ends (101).
//   The shell's own windows speak the page's language (page_language.h).
//   close: the page is asked first (the window event "docs-desktop:close-request"); a page that
//   cancels it keeps the window open and closes it later with "window.close". Then the page is
//   unloaded (its page-hide handlers run their final saves), the running calls the handler
//   counts (the local API's) are waited for, the window state is written, and the process ends.
//   SIGTERM, SIGINT and SIGHUP take the same road as the window's close button, also when they
//   reach WebKit's processes as well (close_signals.h: the program's entry holds them first).
//   a stopped page (its web process ended): loaded again with a notice (page_recovery.h).
//
// Thread rules: everything here runs on the main thread; only the calls' answers come from
// other threads, through the bridge's delivery queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "call/command_call.h"
#include "call/in_flight.h"
#include "shell/app_context.h"
#include "util/result.h"

namespace qv {

struct WindowStateSettings {
  std::string file_name;
  // All six flags (size, position, maximised, visible, decorations, fullscreen) are kept; no
  // window is excluded from saving or restoring.
};

// Before the window: whether this process serves the program's data (true) or another process
// holds it now (false); it answers at once and may be asked again. An error fails the start as
// the setup hook's does.
using ClaimHook = std::function<Result<bool>()>;
using SetupHook = std::function<Status()>;
// Takes every call of the page that is not a shell command, on the main thread, and answers it
// exactly once (from any thread). The shell knows nothing of the commands behind it.
using CommandHandler = std::function<void(std::shared_ptr<CommandCall>)>;

class Shell;

class ShellBuilder {
 public:
  ShellBuilder& add_opener();
  ShellBuilder& add_window_state(WindowStateSettings settings);
  ShellBuilder& claim(ClaimHook hook);
  ShellBuilder& setup(SetupHook hook);
  // Every call that is not a shell command goes to `handler`. `calls_to_finish` counts the
  // handler's calls that must end before the process does (the local API's writes); when the
  // window closes the shell waits for them, up to a limit. It must outlive the Shell.
  ShellBuilder& commands(CommandHandler handler, InFlight& calls_to_finish);
  // Fails when the configuration cannot be applied (no display, a start page that is not an
  // embedded asset) or no command handler was given.
  Result<std::unique_ptr<Shell>> build(AppContext context);

 private:
  bool opener_ = false;
  std::optional<WindowStateSettings> window_state_;
  ClaimHook claim_;
  SetupHook setup_;
  CommandHandler commands_;
  InFlight* calls_to_finish_ = nullptr;
};

class Shell {
 public:
  struct Impl;
  explicit Shell(std::unique_ptr<Impl> impl);
  ~Shell();
  // Runs the event loop; the process ends when it ends (status 0, also after handing over to the
  // running program), or with 101 when the claim or the setup hook fails or the data is taken.
  [[noreturn]] void run();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
