/*
 * Owns the single runtime connection: a function-local static Connection guarded by
 * connection_mutex, which open_connection, shutdown_connection and with_connection each hold for
 * the whole call. open_connection loads the first runtime module that is a regular file,
 * initialises it, and fetches the system interface plus the optional input and applications
 * interfaces. It then registers identity and input and runs the automatic chaperone, all under the
 * lock. shutdown_locked undoes a load for callers already holding the lock; find_interface
 * likewise expects the caller to hold it.
 */
#include "vr/connection.hpp"

#include <mutex>

#include "base/log.hpp"
#include "core/env.hpp"
#include "steamvr/restart_flag.hpp"
#include "vr/chaperone.hpp"
#include "vr/input_actions.hpp"
#include "vr/manifests.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace fs = std::filesystem;

namespace {

std::mutex connection_mutex;

Connection& connection() {
  static Connection c;
  return c;
}

std::optional<fs::path> find_runtime() {
  for (const auto& candidate : runtime_candidates()) {
    std::error_code ec;
    // The module is taken where it lies: a link there could lead anywhere.
    if (fs::symlink_status(candidate, ec).type() == fs::file_type::regular) return candidate;
  }
  return std::nullopt;
}

// Drops everything from the last underscore of an interface version string, e.g. "Name_003" gives
// "Name". Without an underscore, rfind yields npos and substr keeps the whole string.
std::string name_of(const char* version) {
  const std::string v = version;
  return v.substr(0, v.rfind('_'));
}

std::expected<void, std::string> load(Connection& c) {
  const auto path = find_runtime();
  if (!path) return std::unexpected(messages::runtime_missing);
  auto library = platform::DynamicLibrary::open(*path);
  if (!library) return std::unexpected(messages::cannot_load + library.error());
  auto init = library->function<api::InitFunction>(api::init_symbol);
  if (!init) return std::unexpected(std::string(messages::init_missing) + messages::symbol_absent);
  std::int32_t error = 0;
  init(&error, api::application_background, nullptr);
  if (error != 0) return std::unexpected(messages::init_failed + std::to_string(error) + messages::init_failed_end);
  auto get_interface = library->function<api::GetInterfaceFunction>(api::get_interface_symbol);
  if (!get_interface) {
    // Once init has succeeded, each later failure calls the runtime's shutdown before returning,
    // so an error does not leave the runtime initialised.
    if (auto shutdown = library->function<api::ShutdownFunction>(api::shutdown_symbol)) shutdown();
    return std::unexpected(std::string(messages::get_interface_missing) + messages::symbol_absent);
  }
  error = 0;
  auto* system = static_cast<api::System*>(get_interface(api::System::version, &error));
  if (!system || error != 0) {
    if (auto shutdown = library->function<api::ShutdownFunction>(api::shutdown_symbol)) shutdown();
    return std::unexpected(messages::no_system + std::to_string(error) + ")");
  }
  // The connection fields are filled only after every required step has succeeded. A failed load
  // therefore leaves loaded false, and the next open_connection retries from the start.
  c.get_interface = get_interface;
  c.system = system;
  c.library = std::move(*library);
  c.loaded = true;
  c.input = nullptr;
  c.applications = nullptr;
  // Input and applications are optional: when one cannot be fetched, its pointer stays null
  // instead of failing the load.
  if (auto input = find_interface<api::Input>(c)) c.input = *input;
  if (auto applications = find_interface<api::Applications>(c)) c.applications = *applications;
  return {};
}

}  // namespace

std::vector<fs::path> runtime_candidates() {
  const std::string file = platform::DynamicLibrary::file_name("openvr_api");
  const fs::path in_steamvr = fs::path("bin") / "win64" / file;
  std::vector<fs::path> out;
  // The list holds four entries, or five when LOCALAPPDATA is set and non-empty. Each Steam folder
  // contributes its SteamVR path first and its own folder second.
  if (auto local = env::get("LOCALAPPDATA"); local && !local->empty())
    out.push_back(fs::path(*local) / "Quorix" / "SteamVR" / in_steamvr);
  for (const char* steam : {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"}) {
    out.push_back(fs::path(steam) / "steamapps" / "common" / "SteamVR" / in_steamvr);
    out.push_back(fs::path(steam) / file);
  }
  return out;
}

std::expected<void, std::string> open_connection() {
  std::lock_guard lock(connection_mutex);
  Connection& c = connection();
  // When already loaded, nothing is registered again, so identity, input and the chaperone check
  // run once per load.
  if (c.loaded) return {};
  if (auto loaded = load(c); !loaded) return loaded;
  register_identity(c);
  register_input(c);
  run_automatic_chaperone(c);
  return {};
}

void shutdown_locked(Connection& c) {
  // The restart mark and chaperone flag are reset even when nothing is loaded.
  steamvr::clear_restart_needed();
  c.chaperone_done = false;
  if (!c.loaded) return;
  c.loaded = false;
  // The runtime's shutdown is looked up and called while the library is still held; resetting the
  // library first would leave nothing to call it through.
  if (auto shutdown = c.library->function<api::ShutdownFunction>(api::shutdown_symbol)) shutdown();
  c.system = nullptr;
  c.input = nullptr;
  c.applications = nullptr;
  c.get_interface = nullptr;
  c.library.reset();
  // The input handles belong to the runtime just unloaded. Dropping them makes read_actions find
  // none until register_input resolves them again.
  forget_input_handles();
}

void shutdown_connection() {
  std::lock_guard lock(connection_mutex);
  shutdown_locked(connection());
}

void with_connection(const std::function<void(Connection&)>& body) {
  std::lock_guard lock(connection_mutex);
  body(connection());
}

std::expected<void*, std::string> find_interface(Connection& c, const char* version) {
  if (!c.loaded || !c.get_interface) return std::unexpected(messages::not_initialised);
  std::int32_t error = 0;
  void* found = c.get_interface(version, &error);
  if (!found || error != 0)
    return std::unexpected(name_of(version) + messages::unavailable + std::to_string(error) + ")");
  return found;
}

}  // namespace quorix::vr
