#include "openxr/manager.hpp"

#include <chrono>
#include <cstdio>

#include "openxr/line_protocol.hpp"
#include "openxr/messages.hpp"
#include "openxr/timing.hpp"
#include "platform/process.hpp"
#include "vr/extra_buttons.hpp"

namespace quorix::openxr {

namespace {

namespace process = platform::process;
using std::chrono::milliseconds;

constexpr int start_delay_seconds = 2;
constexpr int restart_seconds = 3;
// How long a read waits before the loop looks at its stop token again.
constexpr milliseconds read_slice(100);
// A sidecar whose output has ended is on its way out; one that lingers is killed.
constexpr int exit_wait_seconds = 5;

void diagnostic(const std::string& text) {
  const std::string line = messages::manager_prefix + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void failed(const std::string& error) { diagnostic(messages::sidecar_error + error + messages::restart_in_3s); }

// Applies the sidecar's lines until its output ends; false when a stop was asked first.
bool read_lines(std::stop_token stop, process::Child& child) {
  while (!stop.stop_requested()) {
    const auto line = child.read_line(read_slice);
    if (line.status == process::Line::Status::ended) return true;
    if (line.status == process::Line::Status::line && !line.cut) apply_line(line.text);
  }
  return false;
}

// One sidecar from start to end; false when a stop was asked.
bool run_once(std::stop_token stop, const SidecarCommand& command) {
  auto program = command.program ? std::expected<std::filesystem::path, std::string>(*command.program)
                                 : process::current_executable();
  if (!program) {
    failed(messages::current_exe + program.error());
    return true;
  }
  auto child = process::Child::start(program->string(), command.args);
  if (!child) {
    failed(messages::spawn_sidecar + child.error());
    return true;
  }
  diagnostic(messages::spawned_start + std::to_string(child->id()) + messages::spawned_end);
  if (!read_lines(stop, *child)) return false;
  if (!child->wait(exit_wait_seconds * openxr_second())) child->kill();
  (void)child->wait(milliseconds(1000));
  diagnostic(messages::ended);
  return true;
}

void manage(std::stop_token stop, const SidecarCommand& command) {
  const milliseconds second = openxr_second();
  if (!platform::services::pause(stop, start_delay_seconds * second)) return;
  for (;;) {
    const bool go_on = run_once(stop, command);
    vr::clear_extra_buttons();
    if (!go_on || !platform::services::pause(stop, restart_seconds * second)) return;
  }
}

}  // namespace

SidecarManager::SidecarManager(SidecarCommand command)
    : service_("openxr-sidecar", [command = std::move(command)](std::stop_token stop) { manage(stop, command); }) {}

void start_sidecar_manager() {
  static SidecarManager manager;
  manager.service().start();
}

void use_own_sidecar() { vr::set_extra_buttons_source(start_sidecar_manager); }

}  // namespace quorix::openxr
