// qv-fake-service: the account service fake as a program, for end-to-end tests.
//   qv-fake-service [--port N] [--user EMAIL:PASSWORD[:NAME]]... [--log FILE]
// Serves on 127.0.0.1 (port 0: an ephemeral one), prints the port on one line, and runs until
// SIGTERM or SIGINT. With --log, the requests it received are written to FILE when it stops, one
// line each: method, path with query, body (left out under /auth/, where it carries passwords and
// tokens).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "fake_service.h"

int main(int argc, char** argv) {
  int port = 0;
  std::string log_path;
  struct Seed {
    std::string email, password, name;
  };
  std::vector<Seed> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else if (arg == "--user" && i + 1 < argc) {
      std::string seed_text = argv[++i];
      std::size_t a = seed_text.find(':');
      if (a == std::string::npos) {
        std::cerr << "qv-fake-service: --user needs EMAIL:PASSWORD[:NAME]\n";
        return 2;
      }
      std::size_t b = seed_text.find(':', a + 1);
      Seed seed{seed_text.substr(0, a),
                seed_text.substr(a + 1, b == std::string::npos ? b : b - a - 1),
                b == std::string::npos ? "" : seed_text.substr(b + 1)};
      seeds.push_back(seed);
    } else {
      std::cerr << "usage: qv-fake-service [--port N] [--user EMAIL:PASSWORD[:NAME]]... "
                   "[--log FILE]\n";
      return 2;
    }
  }

  // Block the stop signals before any thread starts, then wait for them here.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  qv::fake::FakeService service;
  for (const Seed& seed : seeds) service.add_user(seed.email, seed.password, seed.name);
  if (service.start(port) == 0) {
    std::cerr << "qv-fake-service: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << service.port() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  service.stop();
  if (!log_path.empty()) {
    std::ofstream log(log_path);
    for (const qv::fake::RecordedRequest& r : service.requests()) {
      log << r.method << ' ' << r.target;
      if (!r.path.starts_with("/auth/") && !r.body.empty()) log << ' ' << r.body;
      log << '\n';
    }
    if (!log) {
      std::cerr << "qv-fake-service: cannot write " << log_path << "\n";
      return 1;
    }
  }
  return 0;
}
