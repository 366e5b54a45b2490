#pragma once
// The camera SDK's entry points as the watcher uses them, declared here from what the
// watcher needs of each call: every call returns 0 on success and an error code otherwise,
// and hands back the out-values named below. Objects are opaque references that the SDK
// counts; the watcher releases each one it receives.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/dynamic_library.hpp"

namespace quorix::camera::edsdk {

using Error = std::uint32_t;
using Ref = void*;

inline constexpr std::size_t text_field = 256;

struct DeviceInfo {
  char port_name[text_field];
  char description[text_field];
  std::uint32_t device_sub_type;
  std::uint32_t reserved;
};

struct DirectoryItemInfo {
  std::uint64_t size;
  std::int32_t is_folder;
  std::uint32_t group_id;
  std::uint32_t option;
  char file_name[text_field];
  std::uint32_t format;
  std::uint32_t date_time;
};

struct Capacity {
  std::int32_t free_clusters;
  std::int32_t bytes_per_sector;
  std::int32_t reset;
};

using ObjectHandler = Error (*)(std::uint32_t event, Ref item, void* context);
using StateHandler = Error (*)(std::uint32_t event, std::uint32_t parameter, void* context);
// Called as a transfer goes; setting `cancel` to a non-zero value ends it.
using ProgressHandler = Error (*)(std::uint32_t percent, void* context, std::int32_t* cancel);

// A path as the SDK takes it: the system's own characters, so that a save folder with
// accented letters reaches it whole. Where paths are wide, the SDK's wide entry point
// takes them; elsewhere the narrow one takes UTF-8.
using PathChar = std::filesystem::path::value_type;
inline constexpr bool wide_paths = std::is_same_v<PathChar, wchar_t>;
inline constexpr const char* create_file_stream_entry = wide_paths ? "EdsCreateFileStreamEx" : "EdsCreateFileStream";

// The values the watcher sends and receives.
inline constexpr std::uint32_t property_save_to = 0x0B;
inline constexpr std::uint32_t save_to_host = 2;
inline constexpr std::uint32_t command_ui_lock = 0;
inline constexpr std::uint32_t command_ui_unlock = 1;
inline constexpr std::uint32_t object_event_all = 0x200;
inline constexpr std::uint32_t object_event_transfer_request = 0x208;
inline constexpr std::uint32_t object_event_transfer_request_again = 0x209;
inline constexpr std::uint32_t state_event_all = 0x300;
// The camera has gone (unplugged, switched off): the session is over. The other state
// events (0x305 says a shot could not be taken) leave the session going.
inline constexpr std::uint32_t state_event_shutdown = 0x301;
inline constexpr std::uint32_t file_create_always = 1;
inline constexpr std::uint32_t access_write = 1;
inline constexpr std::uint32_t progress_periodically = 2;

// The entry points, resolved by name from the loaded module.
struct Functions {
  Error (*InitializeSDK)();
  Error (*TerminateSDK)();
  Error (*GetCameraList)(Ref* list);
  Error (*GetChildCount)(Ref parent, std::int32_t* count);
  Error (*GetChildAtIndex)(Ref parent, std::int32_t index, Ref* child);
  Error (*GetDeviceInfo)(Ref camera, DeviceInfo* info);
  Error (*OpenSession)(Ref camera);
  Error (*CloseSession)(Ref camera);
  std::uint32_t (*Release)(Ref object);
  Error (*SetPropertyData)(Ref object, std::uint32_t property, std::int32_t parameter, std::uint32_t size,
                           const void* data);
  Error (*SendStatusCommand)(Ref camera, std::uint32_t command, std::int32_t parameter);
  Error (*SetCapacity)(Ref camera, Capacity capacity);
  Error (*SetObjectEventHandler)(Ref camera, std::uint32_t event, ObjectHandler handler, void* context);
  Error (*SetCameraStateEventHandler)(Ref camera, std::uint32_t event, StateHandler handler, void* context);
  Error (*GetDirectoryItemInfo)(Ref item, DirectoryItemInfo* info);
  Error (*CreateFileStream)(const PathChar* path, std::uint32_t disposition, std::uint32_t access, Ref* stream);
  Error (*SetProgressCallback)(Ref stream, ProgressHandler handler, std::uint32_t option, void* context);
  Error (*Download)(Ref item, std::uint64_t size, Ref stream);
  Error (*DownloadComplete)(Ref item);
  // Tells the camera that a transfer it asked for will not be completed, so that it lets
  // the shot go.
  Error (*DownloadCancel)(Ref item);
  Error (*GetEvent)();
};

// The loaded SDK: its image module (when present, loaded first and freed last) and the
// SDK module with its resolved entry points.
struct Sdk {
  std::filesystem::path path;
  std::optional<platform::DynamicLibrary> image;
  platform::DynamicLibrary library;
  Functions calls;
};

// The first existing SDK module among the candidate folders, or the "not found" message.
std::expected<std::filesystem::path, std::string> locate();
// Loads the module found by locate() and resolves every entry point, or the message telling
// what failed.
std::expected<Sdk, std::string> load(const std::filesystem::path& path);

// A code as the messages show it: eight lower-case hexadecimal digits.
std::string hex_code(std::uint32_t code);

}  // namespace quorix::camera::edsdk
