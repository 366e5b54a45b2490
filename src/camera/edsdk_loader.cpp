/*
 * Finds the camera SDK module beside the program and loads it, binding each entry point the
 * watcher calls into a Functions table. locate builds a fixed list of candidate paths and returns
 * the first regular file. load then opens the optional image module from the same folder, then the
 * SDK module itself, and resolves every name. It stops at the first failure with a message saying
 * what went wrong. hex_code formats SDK error codes for those messages.
 */
#include <array>
#include <cstdio>
#include <system_error>
#include <vector>

#include "camera/edsdk.hpp"
#include "camera/watcher_messages.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace quorix::camera::edsdk {

namespace {

namespace fs = std::filesystem;

// The folder of files installed beside the program: QUORIX_RESOURCE_DIR when set, else
// share/quorix beside the bin/ folder of the running program.
std::optional<fs::path> resource_folder(const std::optional<fs::path>& program_folder) {
  // An empty QUORIX_RESOURCE_DIR counts as unset. A program in …/bin gives …/share/quorix; a
  // program in any other folder gives no resource folder.
  if (auto set = platform::environment::get("QUORIX_RESOURCE_DIR"); set && !set->empty()) return fs::path(*set);
  if (program_folder && program_folder->filename() == "bin") return program_folder->parent_path() / "share" / "quorix";
  return std::nullopt;
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  // Errors such as a missing or unreadable folder read as false instead of throwing.
  return fs::is_regular_file(path, ec);
}

// Each entry point by name, in the order the SDK documents them; a missing one names itself.
template <typename Function>
std::expected<void, std::string> bind(const platform::DynamicLibrary& library, const char* name, Function& slot) {
  auto address = library.resolve(name);
  if (!address)
    return std::unexpected(std::string(messages::missing_symbol) + name + messages::missing_symbol_end +
                           address.error());
  // The resolved address is cast to the slot's own pointer type, so the declarations in Functions
  // must agree with the SDK's signatures.
  slot = reinterpret_cast<Function>(*address);
  return {};
}

std::expected<void, std::string> bind_all(const platform::DynamicLibrary& l, Functions& f) {
  // Each assignment leaves r holding the latest result. && stops at the first failed bind, so r
  // carries that bind's message and the later slots stay null. The name of the file-stream entry
  // depends on wide_paths.
  std::expected<void, std::string> r;
  (r = bind(l, "EdsInitializeSDK", f.InitializeSDK)) && (r = bind(l, "EdsTerminateSDK", f.TerminateSDK)) &&
      (r = bind(l, "EdsGetCameraList", f.GetCameraList)) && (r = bind(l, "EdsGetChildCount", f.GetChildCount)) &&
      (r = bind(l, "EdsGetChildAtIndex", f.GetChildAtIndex)) && (r = bind(l, "EdsGetDeviceInfo", f.GetDeviceInfo)) &&
      (r = bind(l, "EdsOpenSession", f.OpenSession)) && (r = bind(l, "EdsCloseSession", f.CloseSession)) &&
      (r = bind(l, "EdsRelease", f.Release)) && (r = bind(l, "EdsSetPropertyData", f.SetPropertyData)) &&
      (r = bind(l, "EdsSendStatusCommand", f.SendStatusCommand)) && (r = bind(l, "EdsSetCapacity", f.SetCapacity)) &&
      (r = bind(l, "EdsSetObjectEventHandler", f.SetObjectEventHandler)) &&
      (r = bind(l, "EdsSetCameraStateEventHandler", f.SetCameraStateEventHandler)) &&
      (r = bind(l, "EdsGetDirectoryItemInfo", f.GetDirectoryItemInfo)) &&
      (r = bind(l, create_file_stream_entry, f.CreateFileStream)) &&
      (r = bind(l, "EdsSetProgressCallback", f.SetProgressCallback)) && (r = bind(l, "EdsDownload", f.Download)) &&
      (r = bind(l, "EdsDownloadComplete", f.DownloadComplete)) &&
      (r = bind(l, "EdsDownloadCancel", f.DownloadCancel)) && (r = bind(l, "EdsGetEvent", f.GetEvent));
  return r;
}

std::expected<platform::DynamicLibrary, std::string> open(const fs::path& path) {
  auto library = platform::DynamicLibrary::open(path);
  // The message joins cannot_load, the path and the loader's own reason.
  if (!library) return std::unexpected(messages::cannot_load + path.string() + " : " + library.error());
  return std::move(*library);
}

}  // namespace

std::expected<fs::path, std::string> locate() {
  // The working folder is deliberately not searched: the launcher runs as administrator,
  // and a module found there could be anybody's.
  std::optional<fs::path> program_folder;
  if (auto exe = platform::process::current_executable()) program_folder = exe->parent_path();
  const std::string module = platform::module_file_name("EDSDK");
  std::vector<fs::path> candidates;
  // Candidates come in this order: resource/edsdk, resource, program/edsdk, program folder. A
  // missing folder adds no candidates, and the resource folder wins when both folders hold the
  // module.
  for (const auto& folder : {resource_folder(program_folder), program_folder}) {
    if (!folder) continue;
    candidates.push_back(*folder / "edsdk" / module);
    candidates.push_back(*folder / module);
  }
  for (const auto& candidate : candidates)
    if (is_file(candidate)) return candidate;
  return std::unexpected(messages::sdk_not_found);
}

std::expected<Sdk, std::string> load(const fs::path& path) {
  std::optional<platform::DynamicLibrary> image;
  const fs::path image_path = path.parent_path() / platform::module_file_name("EdsImage");
  // The image module is optional, but when it exists it must load, and it loads before the SDK
  // module. A failure here ends the load before the SDK module is opened.
  if (is_file(image_path)) {
    auto loaded = open(image_path);
    if (!loaded) return std::unexpected(loaded.error());
    image = std::move(*loaded);
  }
  auto library = open(path);
  if (!library) return std::unexpected(library.error());
  Functions calls{};
  if (auto bound = bind_all(*library, calls); !bound) return std::unexpected(bound.error());
  // Sdk declares image before library, so the library is destroyed first and the image module
  // last.
  return Sdk{path, std::move(image), std::move(*library), calls};
}

std::string hex_code(std::uint32_t code) {
  // Nine chars: eight digits plus the terminator that snprintf writes. For example, 0x8d becomes
  // "0000008d".
  std::array<char, 9> text{};
  std::snprintf(text.data(), text.size(), "%08x", code);
  return text.data();
}

}  // namespace quorix::camera::edsdk
