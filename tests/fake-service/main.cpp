// qv-fake-service: the account service fake as a program, for end-to-end tests.
//   qv-fake-service [--port N] [--user EMAIL:PASSWORD[:NAME]]...
// Serves on 127.0.0.1 (port 0: an ephemeral one), prints the port on one line, and runs until
// SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "fake_service.h"

int main(int argc, char** argv) {
  int port = 0;
  struct Seed {
    std::string email, password, name;
  };
  std::vector<Seed> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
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
      std::cerr << "usage: qv-fake-service [--port N] [--user EMAIL:PASSWORD[:NAME]]...\n";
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
  return 0;
}
