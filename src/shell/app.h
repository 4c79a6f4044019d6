// The window shell: our own small layer over GTK 3 and WebKitGTK that turns the configuration
// into the running program. An AppBuilder collects the facilities (opener, window state), the
// setup hook and the command handler; the App it builds runs the event loop:
//   first turn: the window of the configuration is created (with its saved state restored),
//   then the setup hook runs, then the start page loads; command calls from the page follow on
//   the same loop, so none is handled before the hook has returned.
//   close: the page is unloaded (its page-hide handlers run their final saves), the running
//   local API calls are waited for, the window state is written, and the process ends.
//
// Thread rules: everything here runs on the main thread; only the calls' answers come from
// other threads, through the bridge's delivery queue.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "lib/app_context.h"
#include "lib/command_call.h"
#include "lib/in_flight.h"
#include "util/result.h"

namespace qv {

// What the setup hook and the command handler reach of the shell: the state registry (one value
// per type) and the path resolver.
class AppHandle {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mu_);
    states_[std::type_index(typeid(T))] = std::move(value);
  }
  template <class T>
  std::shared_ptr<T> state() {
    std::lock_guard lock(mu_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  Result<std::string> app_data_dir() const;
  Result<std::string> app_config_dir() const;
  // Calls that must finish before the process ends (the local API's writes).
  InFlight& calls_to_finish() { return calls_to_finish_; }

 private:
  std::mutex mu_;  // guards states_
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  InFlight calls_to_finish_;
};

struct WindowStateSettings {
  std::string file_name;
  // All six flags (size, position, maximised, visible, decorations, fullscreen) are kept; no
  // window is excluded from saving or restoring.
};

using SetupHook = std::function<Status(AppHandle&)>;
// Takes a call (returns true) or leaves it to the shell, which rejects it as not found.
using InvokeHandler = std::function<bool(AppHandle&, const std::shared_ptr<CommandCall>&)>;

class App;

class AppBuilder {
 public:
  AppBuilder& add_opener();
  AppBuilder& add_window_state(WindowStateSettings settings);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(InvokeHandler handler);
  // Fails when the configuration cannot be applied (no display, a start page that is not an
  // embedded asset).
  Result<std::unique_ptr<App>> build(AppContext context);

 private:
  bool opener_ = false;
  std::optional<WindowStateSettings> window_state_;
  SetupHook setup_;
  InvokeHandler invoke_;
};

class App {
 public:
  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);
  ~App();
  // Runs the event loop; the process ends when it ends (status 0), or with 101 when the setup
  // hook fails.
  [[noreturn]] void run();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
