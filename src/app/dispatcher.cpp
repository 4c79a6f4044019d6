#include "app/dispatcher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "app/cloud_commands.h"
#include "app/local_commands.h"
#include "app/upload_commands.h"
#include "call/command_args.h"
#include "cloud/backoff.h"
#include "runtime/runtime.h"
#include "upload/upload_request.h"

namespace qv {
namespace {

// What a command body gets: its call's arguments, the state and the host.
struct Invocation {
  CommandArgs args;
  AppState& state;
  CommandHost& host;
  const std::string& name;
  AbortSignal* task;  // the running task's signal; null for the commands run on the spot
  // The registration of a `cloud_stream` call, made where it was dispatched; else null.
  const TaskHandle* stream;
  // The account session when the call arrived, for the calls that go out in it; else none.
  std::optional<std::uint64_t> session;
};

using Body = CommandResult (*)(Invocation&);

// Where a command runs: on the main thread at once (quick, store only), on the store's workers
// (store only, but long enough to keep off the main thread), on a worker of its own (it waits
// on the network or a timer), or, for the sign-out, its local part at once and its notice to the
// service on the notice workers: signing out never waits for a task slot, however many calls hold
// one.
enum class Runs { kOnTheSpot, kStoreTask, kWaitingTask, kSignOut };

struct Command {
  std::string_view name;
  Runs runs;
  Body body;
};

CommandResult do_local_api(Invocation& in) {
  QV_TRY_ASSIGN(std::string method, in.args.text("method"));
  QV_TRY_ASSIGN(std::string path, in.args.text("path"));
  Json body = in.args.optional_json("body");
  return commands::local_api(in.state, method, path, body);
}

CommandResult do_cloud_api(Invocation& in) {
  QV_TRY_ASSIGN(std::string method, in.args.text("method"));
  QV_TRY_ASSIGN(std::string path, in.args.text("path"));
  Json body = in.args.optional_json("body");
  return commands::cloud_api(in.state, method, path, body, in.session);
}

CommandResult do_auth_logout(Invocation& in) { return commands::auth_logout(in.state); }

CommandResult do_auth_restore(Invocation& in) { return commands::auth_restore(in.state); }

CommandResult do_auth_login(Invocation& in) {
  QV_TRY_ASSIGN(std::string email, in.args.text("email"));
  QV_TRY_ASSIGN(std::string password, in.args.text("password"));
  return commands::auth_login(in.state, email, password);
}

CommandResult do_auth_register(Invocation& in) {
  QV_TRY_ASSIGN(std::string name, in.args.text("name"));
  QV_TRY_ASSIGN(std::string email, in.args.text("email"));
  QV_TRY_ASSIGN(std::string password, in.args.text("password"));
  return commands::auth_register(in.state, name, email, password);
}

CommandResult do_local_info(Invocation& in) {
  QV_TRY_ASSIGN(std::string data_dir, in.host.app_data_dir());
  return commands::local_info(in.state, data_dir);
}

CommandResult do_local_wipe(Invocation& in) {
  QV_TRY_ASSIGN(std::string confirm, in.args.text("confirm"));
  return commands::local_wipe(in.state, confirm);
}

CommandResult do_sync_plan(Invocation& in) { return commands::sync_plan(in.state); }

CommandResult do_sync_upload(Invocation& in) {
  QV_TRY_ASSIGN(UploadRequest request, read_upload_request(in.args, "request"));
  QV_TRY_ASSIGN(std::shared_ptr<Channel> on_event, in.args.channel("onEvent"));
  return commands::sync_upload(in.state, request, std::move(on_event), abortable_sleep(*in.task),
                               in.session);
}

CommandResult do_sync_decline(Invocation& in) { return commands::sync_decline(in.state); }

CommandResult do_sync_prompt_state(Invocation& in) { return commands::sync_prompt_state(in.state); }

CommandResult do_cloud_stream(Invocation& in) {
  QV_TRY_ASSIGN(std::string id, in.args.text("id"));
  QV_TRY_ASSIGN(std::string path, in.args.text("path"));
  QV_TRY_ASSIGN(Json body, in.args.json("body"));
  QV_TRY_ASSIGN(std::shared_ptr<Channel> on_event, in.args.channel("onEvent"));
  if (!in.stream) return Error{"stream not registered"};
  return commands::cloud_stream(in.state, id, *in.stream, path, body, std::move(on_event));
}

CommandResult do_cloud_stream_abort(Invocation& in) {
  QV_TRY_ASSIGN(std::string id, in.args.text("id"));
  return commands::cloud_stream_abort(in.state, id);
}

constexpr std::array<Command, 14> kCommands = {{
    {"local_api", Runs::kStoreTask, do_local_api},
    {"cloud_api", Runs::kWaitingTask, do_cloud_api},
    {"sync_plan", Runs::kWaitingTask, do_sync_plan},
    {"auth_login", Runs::kWaitingTask, do_auth_login},
    {"local_info", Runs::kOnTheSpot, do_local_info},
    {"local_wipe", Runs::kOnTheSpot, do_local_wipe},
    {"auth_logout", Runs::kSignOut, do_auth_logout},
    {"sync_upload", Runs::kWaitingTask, do_sync_upload},
    {"auth_restore", Runs::kWaitingTask, do_auth_restore},
    {"cloud_stream", Runs::kWaitingTask, do_cloud_stream},
    {"sync_decline", Runs::kOnTheSpot, do_sync_decline},
    {"auth_register", Runs::kWaitingTask, do_auth_register},
    {"sync_prompt_state", Runs::kOnTheSpot, do_sync_prompt_state},
    {"cloud_stream_abort", Runs::kOnTheSpot, do_cloud_stream_abort},
}};

// The name lengths of the table, so that a name of another length is turned away before any
// comparison; a command added to the table moves them with it.
constexpr std::size_t kShortestName =
    std::ranges::min(kCommands, {}, [](const Command& c) { return c.name.size(); }).name.size();
constexpr std::size_t kLongestName =
    std::ranges::max(kCommands, {}, [](const Command& c) { return c.name.size(); }).name.size();

constexpr std::array<std::string_view, kCommands.size()> kCommandNames = [] {
  std::array<std::string_view, kCommands.size()> names;
  for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].name;
  return names;
}();

const Command* find_command(const std::string& name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const Command& command : kCommands) {
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  return nullptr;
}

// Runs the body and answers the call; a library exception is a rejection like any other.
void run_and_answer(const Command& command, CommandHost& host, CommandCall& call, AbortSignal* task,
                    const TaskHandle* stream = nullptr,
                    std::optional<std::uint64_t> session = std::nullopt) {
  std::shared_ptr<AppState> state = host.app_state();
  if (!state) {
    call.reject(Json("state not registered for command `" + call.name() + "`"));
    return;
  }
  CommandResult result = Error{""};
  try {
    Invocation in{CommandArgs(call), *state, host, call.name(), task, stream, session};
    result = command.body(in);
  } catch (const std::exception& e) {
    result = Error{e.what()};
  }
  if (result.ok()) {
    call.resolve(std::move(result).value());
  } else {
    call.reject(Json(result.error().message));
  }
}

// A stream is registered here, in the order of the page's messages, so that an abort the page
// sends right after it finds the stream even before its worker has started. None when the
// arguments do not read (then nothing is left registered): the body rejects the call as usual.
std::optional<TaskHandle> register_stream_here(CommandHost& host, CommandCall& call) {
  std::shared_ptr<AppState> state = host.app_state();
  if (!state) return std::nullopt;
  CommandArgs args(call);
  Result<std::string> id = args.text("id");
  Result<std::shared_ptr<Channel>> channel = args.channel("onEvent");
  if (!id.ok() || !channel.ok() || !args.text("path").ok() || !args.json("body").ok()) {
    return std::nullopt;
  }
  return commands::register_stream_call(*state, *id, std::move(*channel));
}

// The sign-out: the local part here and now; the notice on a notice worker, which answers the
// call once it is sent (at once, when no worker can be had: the sign-out has happened).
void sign_out_here_then_notify(CommandHost& host, const std::shared_ptr<CommandCall>& call) {
  std::shared_ptr<AppState> state = host.app_state();
  if (!state) {
    call->reject(Json("state not registered for command `" + call->name() + "`"));
    return;
  }
  Result<std::optional<std::string>> signed_out = Error{""};
  try {
    signed_out = commands::auth_logout_here(*state);
  } catch (const std::exception& e) {
    signed_out = Error{e.what()};
  }
  if (!signed_out.ok()) {
    call->reject(Json(signed_out.error().message));
    return;
  }
  if (!*signed_out) {
    call->resolve("null");
    return;
  }
  auto notice = spawn(
      [state, call, token = std::move(**signed_out)](AbortSignal&) {
        try {
          commands::auth_logout_notice(*state, token);
        } catch (const std::exception&) {
          // The notice's outcome never mattered.
        }
        call->resolve("null");
      },
      TaskKind::kNotice);
  if (!notice.ok()) call->resolve("null");
}

}  // namespace

std::span<const std::string_view> command_names() { return kCommandNames; }

std::string not_found_rejection(const std::string& name) {
  return "command " + name + " not found";
}

bool invoke_handler(CommandHost& host, const std::shared_ptr<CommandCall>& call) {
  const Command* command = find_command(call->name());
  if (!command) return false;
  if (command->runs == Runs::kOnTheSpot) {
    run_and_answer(*command, host, *call, nullptr);
    return true;
  }
  if (command->runs == Runs::kSignOut) {
    sign_out_here_then_notify(host, call);
    return true;
  }
  InFlight* counted = command->body == do_local_api ? &host.local_api_calls() : nullptr;
  if (counted) counted->enter();
  std::optional<TaskHandle> stream;
  if (command->body == do_cloud_stream) stream = register_stream_here(host, *call);
  // Noted in the order of the page's messages: a call the page made before a sign-out belongs to
  // the session that ended, however late its worker starts.
  std::optional<std::uint64_t> session;
  if (command->body == do_cloud_api || command->body == do_sync_upload) {
    if (std::shared_ptr<AppState> state = host.app_state()) session = commands::session_now(*state);
  }
  auto task = spawn(
      [command, &host, call, counted, stream, session](AbortSignal& signal) {
        run_and_answer(*command, host, *call, &signal, stream ? &*stream : nullptr, session);
        if (counted) counted->leave();
      },
      command->runs == Runs::kStoreTask ? TaskKind::kStore : TaskKind::kWaiting);
  // A task that could not start never runs: the call is answered here instead.
  if (!task.ok()) {
    if (counted) counted->leave();
    if (stream) {
      if (std::shared_ptr<AppState> state = host.app_state()) {
        commands::unregister_stream_call(*state, *CommandArgs(*call).text("id"), *stream);
      }
    }
    call->reject(Json(task.error().message));
  }
  return true;
}

}  // namespace qv
