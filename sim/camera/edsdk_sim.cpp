// A simulated camera SDK: the 21 entry points the launcher's camera watcher calls, with one
// scripted camera. Everything is driven through the folder named by QUORIX_SIM_CAMERA_DIR
// (no folder: no camera ever appears):
//   plugged            present while the camera is plugged in; its first line is the
//                      camera's description, its second its port name (defaults below)
//   shots/N.data       the bytes of a shot; the shot is taken when shots/N.name appears,
//   shots/N.name       holding the name the camera gives the file (any bytes). Shots are
//                      delivered in the order of N (compared as text) while a session runs
//                      and the watcher listens, through its object event handler
//   fail/<EntryName>   makes the next calls of that entry point fail: "<hex code> [count]"
//                      (count 1 when left out, "always" for every call)
//   download_delay_ms  a pause between the 64 KiB chunks of a download; a camera unplugged
//                      meanwhile ends the download with comm_disconnected. The stream's
//                      progress callback, when set, is asked after each chunk, and may cancel
//   state_events       state events sent at the next EdsGetEvent, one hexadecimal code a
//                      line (unplugging sends the shutdown event by itself)
//   calls.log          one line per call (EdsGetEvent aside) with the values that matter;
//                      "EdsRelease unsettled item" for a shot released neither completed nor
//                      cancelled; at EdsTerminateSDK the number of objects never released
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "camera/edsdk.hpp"

namespace {

namespace sdk = quorix::camera::edsdk;
using sdk::Error;
using sdk::Ref;

// The SDK's own error values.
constexpr Error operation_cancelled = 0x00000005;
constexpr Error file_failure = 0x00000020;  // file I/O error
constexpr Error invalid_handle = 0x00000061;
constexpr Error device_not_found = 0x00000080;
constexpr Error comm_disconnected = 0x000000C1;
constexpr std::size_t chunk = 64 * 1024;

enum class Kind { camera_list, camera, item, stream };

struct Object {
  Kind kind = Kind::camera_list;
  int references = 1;
  std::string name;  // item: the camera's file name
  std::string data;  // item: path of the shot's bytes
  std::uint64_t size = 0;
  bool settled = false;  // item: completed or cancelled
  int fd = -1;           // stream
  sdk::ProgressHandler progress = nullptr;
  void* progress_context = nullptr;
};

struct State {
  bool initialised = false;
  bool session_open = false;
  bool was_plugged = false;
  sdk::ObjectHandler object_handler = nullptr;
  void* object_context = nullptr;
  sdk::StateHandler state_handler = nullptr;
  void* state_context = nullptr;
  long live_objects = 0;
} state;

std::string control_dir() {
  const char* dir = std::getenv("QUORIX_SIM_CAMERA_DIR");
  return dir ? dir : "";
}

std::string control(const std::string& name) { return control_dir() + "/" + name; }

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void log_call(const std::string& line) {
  if (control_dir().empty()) return;
  std::ofstream(control("calls.log"), std::ios::app) << line << "\n";
}

bool plugged() { return !control_dir().empty() && exists(control("plugged")); }

// The injected failure of this call, if any; consumes one count.
Error injected(const char* entry) {
  if (control_dir().empty()) return 0;
  const std::string path = control("fail/") + entry;
  if (!exists(path)) return 0;
  std::istringstream in(read_file(path));
  std::string code_text, count_text;
  in >> code_text >> count_text;
  const auto code = static_cast<Error>(std::strtoul(code_text.c_str(), nullptr, 16));
  if (count_text != "always") {
    const long left = count_text.empty() ? 0 : std::strtol(count_text.c_str(), nullptr, 10) - 1;
    if (left > 0)
      std::ofstream(path, std::ios::trunc) << code_text << " " << left << "\n";
    else
      std::remove(path.c_str());
  }
  log_call(std::string(entry) + " injected failure");
  return code;
}

Object* make(Kind kind) {
  ++state.live_objects;
  auto* object = new Object;
  object->kind = kind;
  return object;
}

Object* as(Ref ref, Kind kind) {
  auto* object = static_cast<Object*>(ref);
  return object && object->kind == kind ? object : nullptr;
}

void copy_text(char (&field)[sdk::text_field], const std::string& text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
}

// The next shot waiting in shots/, claimed by removing its name file.
Object* next_shot() {
  const std::string folder = control("shots");
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return nullptr;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() > 5 && name.ends_with(".name")) names.push_back(name);
  }
  ::closedir(listing);
  if (names.empty()) return nullptr;
  std::sort(names.begin(), names.end());
  const std::string base = folder + "/" + names.front().substr(0, names.front().size() - 5);
  Object* item = make(Kind::item);
  item->name = read_file(base + ".name");
  item->data = base + ".data";
  item->size = read_file(item->data).size();
  std::remove((base + ".name").c_str());
  return item;
}

template <typename Handler>
Error set_handler(const char* entry, Ref camera, std::uint32_t event, Handler handler, void* context, Handler& slot,
                  void*& context_slot) {
  char line[96];
  std::snprintf(line, sizeof line, "%s 0x%x %s", entry, event, handler ? "set" : "cleared");
  log_call(line);
  if (!as(camera, Kind::camera)) return invalid_handle;
  slot = handler;
  context_slot = context;
  return 0;
}

unsigned download_delay_ms() {
  const std::string path = control("download_delay_ms");
  return exists(path) ? static_cast<unsigned>(std::strtoul(read_file(path).c_str(), nullptr, 10)) : 0;
}

// The state events written into state_events, each sent once.
void send_state_events() {
  const std::string path = control("state_events");
  if (!exists(path)) return;
  std::istringstream lines(read_file(path));
  std::remove(path.c_str());
  for (std::string code; lines >> code;)
    state.state_handler(static_cast<std::uint32_t>(std::strtoul(code.c_str(), nullptr, 16)), 0, state.state_context);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) Error EdsInitializeSDK() {
  log_call("EdsInitializeSDK");
  if (Error e = injected("EdsInitializeSDK")) return e;
  state = State{};
  state.initialised = true;
  return 0;
}

__attribute__((visibility("default"))) Error EdsTerminateSDK() {
  log_call("EdsTerminateSDK live=" + std::to_string(state.live_objects));
  state.initialised = false;
  return 0;
}

__attribute__((visibility("default"))) Error EdsGetCameraList(Ref* list) {
  log_call("EdsGetCameraList");
  if (Error e = injected("EdsGetCameraList")) return e;
  if (!list) return invalid_handle;
  *list = make(Kind::camera_list);
  return 0;
}

__attribute__((visibility("default"))) Error EdsGetChildCount(Ref parent, std::int32_t* count) {
  if (!as(parent, Kind::camera_list) || !count) return invalid_handle;
  if (Error e = injected("EdsGetChildCount")) return e;
  *count = plugged() ? 1 : 0;
  return 0;
}

__attribute__((visibility("default"))) Error EdsGetChildAtIndex(Ref parent, std::int32_t index, Ref* child) {
  log_call("EdsGetChildAtIndex " + std::to_string(index));
  if (!as(parent, Kind::camera_list) || !child) return invalid_handle;
  if (Error e = injected("EdsGetChildAtIndex")) return e;
  if (index != 0 || !plugged()) return device_not_found;
  *child = make(Kind::camera);
  return 0;
}

__attribute__((visibility("default"))) Error EdsGetDeviceInfo(Ref camera, sdk::DeviceInfo* info) {
  log_call("EdsGetDeviceInfo");
  if (!as(camera, Kind::camera) || !info) return invalid_handle;
  if (Error e = injected("EdsGetDeviceInfo")) return e;
  std::istringstream lines(read_file(control("plugged")));
  std::string description, port;
  std::getline(lines, description);
  std::getline(lines, port);
  copy_text(info->description, description.empty() ? "Canon EOS Simulated" : description);
  copy_text(info->port_name, port.empty() ? "usb:001,004" : port);
  info->device_sub_type = 1;
  info->reserved = 0;
  return 0;
}

__attribute__((visibility("default"))) Error EdsOpenSession(Ref camera) {
  log_call("EdsOpenSession");
  if (!as(camera, Kind::camera)) return invalid_handle;
  if (Error e = injected("EdsOpenSession")) return e;
  state.session_open = true;
  state.was_plugged = true;
  return 0;
}

__attribute__((visibility("default"))) Error EdsCloseSession(Ref camera) {
  log_call("EdsCloseSession");
  if (!as(camera, Kind::camera)) return invalid_handle;
  state.session_open = false;
  return 0;
}

__attribute__((visibility("default"))) std::uint32_t EdsRelease(Ref ref) {
  auto* object = static_cast<Object*>(ref);
  if (!object) return 0xFFFFFFFF;
  if (--object->references > 0) return static_cast<std::uint32_t>(object->references);
  if (object->fd >= 0) ::close(object->fd);
  if (object->kind == Kind::item) {
    if (!object->settled) log_call("EdsRelease unsettled item");
    std::remove(object->data.c_str());
  }
  delete object;
  --state.live_objects;
  return 0;
}

__attribute__((visibility("default"))) Error EdsSetPropertyData(Ref object, std::uint32_t property,
                                                                std::int32_t parameter, std::uint32_t size,
                                                                const void* data) {
  std::uint32_t value = 0;
  if (data && size == sizeof value) std::memcpy(&value, data, sizeof value);
  char line[96];
  std::snprintf(line, sizeof line, "EdsSetPropertyData 0x%02x %d %u %u", property, parameter, size, value);
  log_call(line);
  if (!as(object, Kind::camera)) return invalid_handle;
  return injected("EdsSetPropertyData");
}

__attribute__((visibility("default"))) Error EdsSendStatusCommand(Ref camera, std::uint32_t command,
                                                                  std::int32_t parameter) {
  log_call("EdsSendStatusCommand " + std::to_string(command) + " " + std::to_string(parameter));
  if (!as(camera, Kind::camera)) return invalid_handle;
  return injected("EdsSendStatusCommand");
}

__attribute__((visibility("default"))) Error EdsSetCapacity(Ref camera, sdk::Capacity capacity) {
  log_call("EdsSetCapacity " + std::to_string(capacity.free_clusters) + " " +
           std::to_string(capacity.bytes_per_sector) + " " + std::to_string(capacity.reset));
  if (!as(camera, Kind::camera)) return invalid_handle;
  return injected("EdsSetCapacity");
}

__attribute__((visibility("default"))) Error EdsSetObjectEventHandler(Ref camera, std::uint32_t event,
                                                                      sdk::ObjectHandler handler, void* context) {
  return set_handler("EdsSetObjectEventHandler", camera, event, handler, context, state.object_handler,
                     state.object_context);
}

__attribute__((visibility("default"))) Error EdsSetCameraStateEventHandler(Ref camera, std::uint32_t event,
                                                                           sdk::StateHandler handler, void* context) {
  return set_handler("EdsSetCameraStateEventHandler", camera, event, handler, context, state.state_handler,
                     state.state_context);
}

__attribute__((visibility("default"))) Error EdsGetDirectoryItemInfo(Ref ref, sdk::DirectoryItemInfo* info) {
  log_call("EdsGetDirectoryItemInfo");
  Object* item = as(ref, Kind::item);
  if (!item || !info) return invalid_handle;
  if (Error e = injected("EdsGetDirectoryItemInfo")) return e;
  *info = sdk::DirectoryItemInfo{};
  info->size = item->size;
  copy_text(info->file_name, item->name);
  return 0;
}

__attribute__((visibility("default"))) Error EdsCreateFileStream(const char* path, std::uint32_t disposition,
                                                                 std::uint32_t access, Ref* stream) {
  log_call(std::string("EdsCreateFileStream ") + std::to_string(disposition) + " " + std::to_string(access) + " " +
           (path ? path : "(null)"));
  if (!path || !stream) return invalid_handle;
  if (Error e = injected("EdsCreateFileStream")) return e;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return file_failure;
  Object* object = make(Kind::stream);
  object->fd = fd;
  *stream = object;
  return 0;
}

__attribute__((visibility("default"))) Error EdsSetProgressCallback(Ref stream_ref, sdk::ProgressHandler handler,
                                                                    std::uint32_t option, void* context) {
  log_call("EdsSetProgressCallback " + std::to_string(option));
  Object* stream = as(stream_ref, Kind::stream);
  if (stream) std::tie(stream->progress, stream->progress_context) = std::tie(handler, context);
  return stream ? 0 : invalid_handle;
}

__attribute__((visibility("default"))) Error EdsDownload(Ref ref, std::uint64_t size, Ref stream_ref) {
  log_call("EdsDownload " + std::to_string(size));
  Object* item = as(ref, Kind::item);
  Object* stream = as(stream_ref, Kind::stream);
  if (!item || !stream) return invalid_handle;
  const std::string bytes = read_file(item->data);
  const unsigned delay = download_delay_ms();
  const Error failure = injected("EdsDownload");
  for (std::size_t at = 0; at < bytes.size() && at < size; at += chunk) {
    // An injected failure cuts the transfer halfway, as a real one would.
    if (failure && at >= bytes.size() / 2) return failure;
    if (!plugged()) return comm_disconnected;
    const std::size_t n = std::min<std::size_t>({chunk, bytes.size() - at, static_cast<std::size_t>(size - at)});
    if (::write(stream->fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) return file_failure;
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (stream->progress) {
      std::int32_t cancel = 0;
      stream->progress(static_cast<std::uint32_t>((at + n) * 100 / bytes.size()), stream->progress_context, &cancel);
      if (cancel) return operation_cancelled;
    }
  }
  return failure;
}

__attribute__((visibility("default"))) Error EdsDownloadComplete(Ref ref) {
  log_call("EdsDownloadComplete");
  Object* item = as(ref, Kind::item);
  if (!item) return invalid_handle;
  if (Error e = injected("EdsDownloadComplete")) return e;
  item->settled = true;
  return 0;
}

__attribute__((visibility("default"))) Error EdsDownloadCancel(Ref ref) {
  log_call("EdsDownloadCancel");
  Object* item = as(ref, Kind::item);
  if (item) item->settled = true;
  return item ? 0 : invalid_handle;
}

__attribute__((visibility("default"))) Error EdsGetEvent() {
  if (!state.session_open) return 0;
  if (state.state_handler) send_state_events();
  if (!plugged()) {
    if (state.was_plugged && state.state_handler) {
      state.was_plugged = false;
      state.state_handler(sdk::state_event_shutdown, 0, state.state_context);
    }
    return 0;
  }
  if (!state.object_handler) return 0;
  if (Object* shot = next_shot()) state.object_handler(sdk::object_event_transfer_request, shot, state.object_context);
  return 0;
}

}  // extern "C"
