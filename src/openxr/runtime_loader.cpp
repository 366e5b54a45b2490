/*
 * Finds the OpenXR loader under LOCALAPPDATA/Quorix/SteamVR. When a runtime manifest lies beside
 * it, XR_RUNTIME_JSON is pointed at that manifest. The loader is then opened and returned together
 * with its xrGetInstanceProcAddr.
 */
#include "openxr/runtime_loader.hpp"

#include <filesystem>
#include <system_error>

#include "base/text.hpp"
#include "openxr/messages.hpp"
#include "platform/environment.hpp"

namespace quorix::openxr {

namespace fs = std::filesystem;

namespace {

fs::path utf8_path(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

std::expected<Loader, std::string> load_loader() {
  const auto local = platform::environment::get("LOCALAPPDATA");
  // The value must be valid UTF-8 because utf8_path reinterprets its bytes as UTF-8.
  if (!local || local->empty() || text::utf8_lossy(*local) != *local) return std::unexpected(messages::no_localappdata);
  const fs::path steamvr = utf8_path(*local) / "Quorix" / "SteamVR";
  const fs::path manifest = steamvr / "steamxr_win64.json";
  std::error_code ec;
  // The manifest is optional; without it, XR_RUNTIME_JSON is left as it is.
  if (fs::is_regular_file(manifest, ec)) {
    if (auto set = platform::environment::set("XR_RUNTIME_JSON", path_text(manifest)); !set)
      return std::unexpected(std::string("XR_RUNTIME_JSON: ") + set.error());
  }
  const fs::path loader = steamvr / "bin" / "win64" / platform::module_file_name("openxr_loader", 1);
  // An error while checking also counts as the loader being missing.
  if (!fs::is_regular_file(loader, ec)) return std::unexpected(messages::loader_missing + path_text(loader));
  auto library = platform::DynamicLibrary::open(loader);
  if (!library) return std::unexpected(messages::load_loader + library.error());
  auto get_proc = library->function<PFN_xrGetInstanceProcAddr>("xrGetInstanceProcAddr");
  if (!get_proc) return std::unexpected(std::string(messages::load_loader) + "xrGetInstanceProcAddr");
  // The opened library is moved into the Loader together with the function pointer taken from it.
  return Loader{std::move(*library), get_proc};
}

}  // namespace quorix::openxr
