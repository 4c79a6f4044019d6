// The command dispatcher: maps the page's fourteen command names to their bodies. Five short
// commands run on the spot (on the calling thread, the main thread in the program); the other
// nine run as tasks of the runtime and answer from there.
//
// Thread rules: invoke_handler is called on the main thread (or the harness's reading thread);
// it never waits for a task. A taken call is answered exactly once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "call/command_call.h"
#include "call/in_flight.h"
#include "util/result.h"

namespace qv {

// What the dispatcher needs of the program hosting it: the desktop program (which hands it the
// window shell's calls) or qv-harness.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // The registered AppState; null while none is registered.
  virtual std::shared_ptr<AppState> app_state() = 0;
  // The application data directory (for `local_info`).
  virtual Result<std::string> app_data_dir() = 0;
  // Counts the `local_api` calls that are running.
  virtual InFlight& local_api_calls() = 0;
};

// Takes the call when its name is one of the program's commands (byte for byte); returns false
// and leaves the call unanswered otherwise, for the host to reject with not_found_rejection().
// A task command that cannot get a worker of the runtime is rejected at once with its error.
bool invoke_handler(CommandHost& host, const std::shared_ptr<CommandCall>& call);

// The names invoke_handler takes, in the order of its table.
std::span<const std::string_view> command_names();

// The rejection text for a call that no one took.
std::string not_found_rejection(const std::string& name);

}  // namespace qv
