// quorvane-docs: the desktop program. Prepares the process, assembles the window shell with its
// facilities, the setup hook and the command dispatcher, builds the configuration on its own
// thread, and hands the main thread to the event loop.
#include "assets/assets.h"
#include "lib/config_thread.h"
#include "lib/dispatcher.h"
#include "lib/fatal.h"
#include "lib/process_prep.h"
#include "lib/setup.h"
#include "shell/app.h"
#include "shell/window_icon.h"
#include "shell/window_state.h"

namespace {

// The dispatcher's view of the shell.
class ShellHost : public qv::CommandHost {
 public:
  explicit ShellHost(qv::AppHandle& app) : app_(app) {}
  std::shared_ptr<qv::AppState> app_state() override { return app_.state<qv::AppState>(); }
  qv::Result<std::string> app_data_dir() override { return app_.app_data_dir(); }
  qv::InFlight& local_api_calls() override { return app_.calls_to_finish(); }

 private:
  qv::AppHandle& app_;
};

qv::Status setup(qv::AppHandle& app) {
  QV_TRY_ASSIGN(std::string data_dir, app.app_data_dir());
  QV_TRY_ASSIGN(std::shared_ptr<qv::AppState> state, qv::setup_app_state(data_dir));
  app.manage<qv::AppState>(std::move(state));
  return qv::ok_status();
}

void run() {
  qv::AppBuilder builder;
  builder.add_opener();
  builder.add_window_state(qv::WindowStateSettings{qv::kWindowStateFileName});
  builder.setup(setup);
  builder.invoke_handler([](qv::AppHandle& app, const std::shared_ptr<qv::CommandCall>& call) {
    static ShellHost host(app);  // lives as long as the tasks it starts: the process
    return qv::invoke_handler(host, call);
  });
  qv::AppContext context = qv::build_app_context_on_thread(
      qv::AssetTable{qv::embedded_assets(), qv::global_script_hashes()}, qv::window_icon_rgba());
  auto app = builder.build(std::move(context));
  if (!app.ok()) qv::fatal("error while running Quorvane Docs: " + app.error().message);
  (*app)->run();
}

}  // namespace

int main() {
  qv::prepare_process();
  run();
  return 0;
}
