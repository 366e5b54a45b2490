#pragma once
// The sidecar manager of the main process: starts the sidecar, reads its lines into the
// button table of the tracker records, and starts it again when it ends.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "openxr/sidecar.hpp"
#include "platform/services.hpp"

namespace quorix::openxr {

struct SidecarCommand {
  // This program when empty.
  std::optional<std::filesystem::path> program;
  std::vector<std::string> args = {sidecar_argument};
};

// Waits 2 s, then keeps one sidecar running: when it ends the button table is cleared and
// a new one starts 3 s later. Stopping the service kills the running sidecar.
class SidecarManager {
 public:
  explicit SidecarManager(SidecarCommand command = {});
  platform::services::Service& service() { return service_; }

 private:
  platform::services::Service service_;
};

// Starts the process-wide manager of this program's own sidecar; later calls do nothing.
void start_sidecar_manager();

// Makes the first tracker listing start that manager. Only a program that runs the sidecar
// when started with sidecar_argument may call this.
void use_own_sidecar();

}  // namespace quorix::openxr
