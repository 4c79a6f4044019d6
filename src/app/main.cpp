// quorvane-docs: the desktop program. Prepares the process, assembles the window shell with its
// facilities, the claim of the data folder (its lock), the setup hook and the command dispatcher,
// builds the configuration on its own thread, and hands the main thread to the event loop. This is
// the one place where the shell and the commands meet: the shell hands every call that is not its
// own to the dispatcher here.
#include <chrono>
#include <mutex>
#include <optional>

#include "app/app_config.h"
#include "app/config_thread.h"
#include "app/data_dir_lock.h"
#include "app/dispatcher.h"
#include "app/process_prep.h"
#include "app/setup.h"
#include "assets/assets.h"
#include "shell/close_signals.h"
#include "shell/paths.h"
#include "shell/shell.h"
#include "shell/window_icon.h"
#include "shell/window_state.h"
#include "util/fatal.h"
#include "util/mutex.h"

namespace {

// The dispatcher's view of the program: the AppState the setup hook made, and the local API
// calls the window waits for before the process ends.
class ProgramHost : public qv::CommandHost {
 public:
  std::shared_ptr<qv::AppState> app_state() override {
    qv::MutexLock lock(mu_);
    return state_;
  }
  qv::Result<std::string> app_data_dir() override { return qv::app_data_dir(qv::kAppIdentifier); }
  qv::InFlight& local_api_calls() override { return local_api_calls_; }

  // Takes the data folder for this process, for the rest of its life, when no other holds it
  // now (the shell tries again while a program that is closing may still hold it).
  qv::Result<bool> claim() {
    QV_TRY_ASSIGN(std::string data_dir, app_data_dir());
    QV_TRY_ASSIGN(std::optional<qv::DataDirLock> lock,
                  qv::claim_data_dir(data_dir, std::chrono::milliseconds(0)));
    if (!lock) return false;
    lock_.emplace(std::move(*lock));
    return true;
  }

  qv::Status setup() {
    QV_TRY_ASSIGN(std::string data_dir, app_data_dir());
    QV_TRY_ASSIGN(std::shared_ptr<qv::AppState> state, qv::setup_app_state(data_dir));
    qv::MutexLock lock(mu_);
    state_ = std::move(state);
    return qv::ok_status();
  }

 private:
  qv::Mutex mu_;
  std::shared_ptr<qv::AppState> state_ GUARDED_BY(mu_);  // set on the main thread, read by tasks
  qv::InFlight local_api_calls_;
  std::optional<qv::DataDirLock> lock_;  // main thread only
};

void run() {
  static ProgramHost host;  // lives as long as the tasks it starts: the process
  qv::ShellBuilder builder;
  builder.add_opener();
  builder.add_window_state(qv::WindowStateSettings{qv::kWindowStateFileName});
  builder.claim([] { return host.claim(); });
  builder.setup([] { return host.setup(); });
  builder.commands(
      [](std::shared_ptr<qv::CommandCall> call) {
        if (!qv::invoke_handler(host, call)) {
          call->reject(qv::Json(qv::not_found_rejection(call->name())));
        }
      },
      host.local_api_calls());
  qv::AppContext context = qv::build_app_context_on_thread(
      qv::AssetTable{qv::embedded_assets(), qv::global_script_hashes()}, qv::window_icon_rgba());
  auto app = builder.build(std::move(context));
  if (!app.ok()) qv::fatal("error while running Quorvane Docs: " + app.error().message);
  (*app)->run();
}

}  // namespace

int main() {
  qv::prepare_process();
  // Before any thread exists, so that every thread, and every process the web view starts,
  // holds them too.
  qv::hold_close_signals();
  run();
  return 0;
}
