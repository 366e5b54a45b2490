// quorix-headless: the command bridge over HTTP on 127.0.0.1, for a browser or tests.
//   quorix-headless [--port N] [--static DIR]   (or --openxr-sidecar: the tracker-button sidecar)
// A request to end (SIGTERM, Ctrl+C) ends it with status 0 once its services have stopped.
// Prints one line on standard output when ready:
//   QUORIX_HEADLESS_READY {"url":"http://127.0.0.1:PORT/?token=TOKEN","port":PORT,"token":"TOKEN"}
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/command_table.hpp"
#include "app/process_end.hpp"
#include "app/wiring.hpp"
#include "base/json.hpp"
#include "openxr/manager.hpp"
#include "platform/termination.hpp"
#include "shell/headless/host.hpp"

int main(int argc, char** argv) {
  using namespace quorix;
  platform::termination::hold_requests();  // before any thread starts
  std::signal(SIGPIPE, SIG_IGN);
  if (openxr::sidecar_requested(std::vector<std::string>(argv, argv + argc))) openxr::run_sidecar();
  app::wire(app::Host::loopback_host);
  headless::HostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      options.port = static_cast<unsigned short>(std::stoi(argv[++i]));
    } else if (a == "--static" && i + 1 < argc) {
      options.static_root = std::filesystem::absolute(argv[++i]);
    } else {
      std::cerr << "usage: quorix-headless [--port N] [--static DIR]\n";
      return 2;
    }
  }
  try {
    headless::Host host(options, app::command_table());
    const std::string port = std::to_string(host.port());
    ordered_json ready;
    ready["url"] = "http://127.0.0.1:" + port + "/?token=" + host.token();
    ready["port"] = host.port();
    ready["token"] = host.token();
    std::cout << "QUORIX_HEADLESS_READY " << ready.dump() << std::endl;
    std::thread([&host] {
      try {
        host.run();
      } catch (const std::exception& e) {
        std::cerr << "[Quorix] headless host failed: " << e.what() << "\n";
        app::end_process(1);
      }
    }).detach();
    platform::termination::wait_for_request();
    // Here, while the host still exists under its thread.
    app::end_process(0);
  } catch (const std::exception& e) {
    std::cerr << "[Quorix] headless host failed: " << e.what() << "\n";
    app::end_process(1);
  }
}
