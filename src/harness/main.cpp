// qv-harness: runs the program's commands through the real dispatcher without a window.
//
//   qv-harness --data-dir DIR [--concurrent]
//
// Opens DIR/docs.sqlite3 as the program's start does (QUORVANE_API_URL honoured), then reads one
// call per line on standard input, {"id": <any>, "cmd": "<name>", "args": {…}} (a channel
// argument is {"__channel": N}), and writes one line per outcome on standard output:
//   {"id": …, "resolve": <the result's JSON text as the page receives it>}
//   {"id": …, "reject": <the rejection value>}
//   {"channel": N, "event": <event JSON>}
// By default each call is answered before the next line is read; with --concurrent the harness
// reads on and waits for the outstanding answers at the end of its input. A line whose id can be
// read is answered under that id, also when it cannot be carried out (no command name, nesting
// deeper than the JSON limit); only a line without a readable id is answered with id null.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "app/dispatcher.h"
#include "app/process_prep.h"
#include "app/setup.h"
#include "call/command_message.h"
#include "call/in_flight.h"
#include "call/memory_call.h"
#include "util/fatal.h"

namespace {

class HarnessHost : public qv::CommandHost {
 public:
  HarnessHost(std::shared_ptr<qv::AppState> state, std::string data_dir)
      : state_(std::move(state)), data_dir_(std::move(data_dir)) {}
  std::shared_ptr<qv::AppState> app_state() override { return state_; }
  qv::Result<std::string> app_data_dir() override { return data_dir_; }
  qv::InFlight& local_api_calls() override { return local_api_calls_; }

 private:
  std::shared_ptr<qv::AppState> state_;
  std::string data_dir_;
  qv::InFlight local_api_calls_;
};

// Whole lines only, from any thread.
class Output {
 public:
  void line(const std::string& text) {
    std::lock_guard lock(mu_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mu_;
};

[[noreturn]] void usage() {
  std::fputs("usage: qv-harness --data-dir DIR [--concurrent]\n", stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  qv::prepare_process();
  std::string data_dir;
  bool concurrent = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--concurrent") == 0) {
      concurrent = true;
    } else {
      usage();
    }
  }
  if (data_dir.empty()) usage();

  auto state = qv::setup_app_state(data_dir);
  if (!state.ok()) qv::fatal("setup failed: " + state.error().message);
  HarnessHost host(std::move(state).value(), data_dir);
  Output out;
  qv::InFlight outstanding;

  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<qv::CommandMessage> line = qv::read_command_message(text);
    if (!line) {
      out.line(R"({"id":null,"reject":"invalid command line"})");
      continue;
    }
    const std::string id = line->id_json;
    if (line->refusal) {
      out.line("{\"id\":" + id + ",\"reject\":" + qv::dump_json(qv::Json(*line->refusal)) + "}");
      continue;
    }
    std::string name = std::move(line->cmd);
    qv::Json args = std::move(line->args);

    auto done = std::make_shared<qv::InFlight>();
    done->enter();
    outstanding.enter();
    auto call = std::make_shared<qv::MemoryCall>(
        name, std::move(args),
        [&out, &outstanding, done, id](bool resolved, const std::string& json) {
          out.line("{\"id\":" + id + (resolved ? ",\"resolve\":" : ",\"reject\":") + json + "}");
          done->leave();
          outstanding.leave();
        },
        [&out](int64_t channel, const std::string& event) {
          out.line("{\"channel\":" + std::to_string(channel) + ",\"event\":" + event + "}");
        });
    if (!qv::invoke_handler(host, call)) call->reject(qv::Json(qv::not_found_rejection(name)));
    if (!concurrent) done->wait_idle();
  }
  outstanding.wait_idle();
  return 0;
}
