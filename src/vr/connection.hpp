#pragma once
// The one process-wide connection to the tracking runtime: the loaded module, its system
// interface and the launcher's registration, behind one lock that serialises every runtime
// call (commands, the polling loop, pairing, the settings writers).
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "vr/runtime_api.hpp"

namespace quorix::vr {

struct Connection {
  bool loaded = false;
  std::optional<platform::DynamicLibrary> library;
  api::GetInterfaceFunction get_interface = nullptr;
  api::System* system = nullptr;
  api::Input* input = nullptr;
  api::Applications* applications = nullptr;
  bool chaperone_done = false;
};

// The runtime module's candidate paths, first existing one wins: the launcher's own SteamVR
// copy under LOCALAPPDATA, then SteamVR installed by Steam, then Steam's own folder.
std::vector<std::filesystem::path> runtime_candidates();

// Loads and initialises the runtime when it is not loaded (then registers the launcher and
// checks the play area once); returns at once when it is.
std::expected<void, std::string> open_connection();

// Unloads the runtime (nothing to do when not loaded) and forgets the restart mark, since a
// fresh SteamVR start applies what was written.
void shutdown_connection();

// Runs `body` with the connection under its lock.
void with_connection(const std::function<void(Connection&)>& body);

// An interface of the loaded runtime by its version string, under the caller's lock. Errors
// name the interface: "<IVRName> indisponible (code N)".
std::expected<void*, std::string> find_interface(Connection& c, const char* version);

template <class Interface>
std::expected<Interface*, std::string> find_interface(Connection& c) {
  auto found = find_interface(c, Interface::version);
  if (!found) return std::unexpected(found.error());
  return static_cast<Interface*>(*found);
}

// The shutdown, under the caller's lock (the quit event, seen inside a listing).
void shutdown_locked(Connection& c);

}  // namespace quorix::vr
