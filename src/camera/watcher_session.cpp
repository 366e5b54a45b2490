#include "camera/watcher_session.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/files.hpp"
#include "camera/watcher_messages.hpp"
#include "camera/watcher_names.hpp"
#include "camera/watcher_status.hpp"
#include "platform/new_name.hpp"
#include "platform/private_files.hpp"
#include "platform/unique_files.hpp"

namespace quorix::camera {

namespace {

namespace fs = std::filesystem;

// A shot larger than this is refused rather than allowed to fill the disk.
constexpr std::uint64_t max_photo_bytes = std::uint64_t{8} << 30;

struct SessionContext {
  const edsdk::Functions* calls = nullptr;
  std::stop_token stop;
  bool disconnected = false;
};

std::mutex context_mutex;  // held only to copy values in or out, never across SDK calls
std::string folder_for_downloads;
std::optional<SessionContext> context;

struct Target {
  const edsdk::Functions* calls;
  std::stop_token stop;
  std::string folder;
};

std::optional<Target> active_target() {
  std::lock_guard lock(context_mutex);
  if (!context) return std::nullopt;
  return Target{context->calls, context->stop, folder_for_downloads};
}

// Photos are read by the printing program, which may run as another user: readable by
// all, as the Wi-Fi downloader's are.
constexpr auto photo_permissions =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// The SDK asks after each part of a transfer whether to go on: a stop of the watcher ends
// the transfer rather than wait for the whole shot.
edsdk::Error on_progress(std::uint32_t, void* stop, std::int32_t* cancel) {
  if (cancel && static_cast<const std::stop_token*>(stop)->stop_requested()) *cancel = 1;
  return 0;
}

std::unexpected<std::string> sdk_failure(const char* call, edsdk::Error code) {
  return std::unexpected(std::string(call) + ": 0x" + edsdk::hex_code(code));
}

// The first of `name`, `<stem>_1` … `<stem>_999` that nothing in the folder carries yet.
std::optional<int> first_free_number(const fs::path& folder, const std::string& name, int from) {
  for (int n = from; n <= max_copy_number; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / numbered_name(name, n), ec))) return n;
  }
  return std::nullopt;
}

std::string no_free_name(const std::string& name, const std::string& folder) {
  return messages::no_free_name + name + messages::no_free_name_in + folder;
}

// Gives the finished file the first free name. The rename refuses a taken name, so a name
// that another program takes meanwhile moves this photo on to the next number.
std::expected<fs::path, std::string> place(const fs::path& file, const fs::path& folder, const std::string& name,
                                           int from) {
  for (auto n = first_free_number(folder, name, from); n; n = first_free_number(folder, name, *n + 1)) {
    const fs::path target = folder / numbered_name(name, *n);
    auto renamed = platform::rename_to_new_name(file, target);
    if (!renamed) return std::unexpected(messages::cannot_place_photo + target.string() + " : " + renamed.error());
    if (*renamed) return target;
  }
  return std::unexpected(no_free_name(name, folder.string()));
}

// The SDK writes the shot into a file created exclusively in a private folder of our own
// inside the save folder: nobody can plant a link on its way, and the photo takes its
// final name only once whole. On failure the folder goes, with whatever arrived.
std::expected<fs::path, std::string> receive(const edsdk::Functions& sdk, edsdk::Ref item, std::uint64_t size,
                                             const fs::path& folder, const std::string& name, int number,
                                             const std::stop_token& stop) {
  auto scratch = platform::make_private_folder(folder, ".quorix-photo-");
  if (!scratch)
    return std::unexpected(messages::cannot_create_download_folder + folder.string() + " : " + scratch.error());
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{*scratch};

  auto file = platform::create_unique_file(*scratch, "photo-", "");
  if (!file) return std::unexpected(messages::cannot_create_download_folder + folder.string() + " : " + file.error());
  if (auto closed = platform::close_file(file->descriptor); !closed)
    return std::unexpected(messages::cannot_create_download_folder + folder.string() + " : " + closed.error());

  edsdk::Ref stream = nullptr;
  if (auto code = sdk.CreateFileStream(file->path.c_str(), edsdk::file_create_always, edsdk::access_write, &stream))
    return sdk_failure(edsdk::create_file_stream_entry, code);
  if (auto code = sdk.SetProgressCallback(stream, on_progress, edsdk::progress_periodically,
                                          const_cast<std::stop_token*>(&stop))) {
    sdk.Release(stream);
    return sdk_failure("EdsSetProgressCallback", code);
  }
  if (auto code = sdk.Download(item, size, stream)) {
    sdk.Release(stream);
    return sdk_failure("EdsDownload", code);
  }
  const auto completed = sdk.DownloadComplete(item);
  sdk.Release(stream);
  if (completed) return sdk_failure("EdsDownloadComplete", completed);
  std::error_code ec;
  fs::permissions(file->path, photo_permissions, fs::perm_options::replace, ec);
  if (ec) return std::unexpected(messages::cannot_place_photo + file->path.string() + " : " + ec.message());
  return place(file->path, folder, name, number);
}

std::expected<ordered_json, std::string> download(const edsdk::Functions& sdk, edsdk::Ref item,
                                                  const std::string& folder_text, const std::stop_token& stop) {
  edsdk::DirectoryItemInfo info{};
  if (auto code = sdk.GetDirectoryItemInfo(item, &info)) return sdk_failure("EdsGetDirectoryItemInfo", code);
  const std::string name = camera_file_name(info.file_name, sizeof info.file_name);
  if (name.empty()) return std::unexpected(messages::empty_file_name);
  if (info.size > max_photo_bytes)
    return std::unexpected(messages::photo_too_large + std::to_string(info.size) + messages::photo_too_large_unit);
  const fs::path folder = folder_text;
  if (auto made = files::ensure_folder(folder); !made)
    return std::unexpected(messages::cannot_create_download_folder + folder_text + " : " + made.error());
  if (folder_text.find('\0') != std::string::npos) return std::unexpected(messages::path_holds_nul);
  // Refused before the transfer when nothing can take the photo's name.
  const auto number = first_free_number(folder, name, 0);
  if (!number) return std::unexpected(no_free_name(name, folder_text));
  auto written = receive(sdk, item, info.size, folder, name, *number, stop);
  if (!written) return std::unexpected(written.error());
  return ordered_json{{"event", "photo"}, {"filename", name}, {"path", written->string()}, {"size", info.size}};
}

}  // namespace

std::string session_folder() {
  std::lock_guard lock(context_mutex);
  return folder_for_downloads;
}

void set_session_folder(const std::string& folder) {
  std::lock_guard lock(context_mutex);
  folder_for_downloads = folder;
}

void open_session_context(const edsdk::Functions& calls, std::stop_token stop) {
  std::lock_guard lock(context_mutex);
  context = SessionContext{&calls, std::move(stop), false};
}

void close_session_context() {
  std::lock_guard lock(context_mutex);
  context.reset();
}

bool session_disconnected() {
  std::lock_guard lock(context_mutex);
  return context && context->disconnected;
}

void mark_session_disconnected() {
  std::lock_guard lock(context_mutex);
  if (context) context->disconnected = true;
}

bool usb_session_active() {
  std::lock_guard lock(context_mutex);
  return context && !context->disconnected;
}

edsdk::Error object_event_handler(std::uint32_t event, edsdk::Ref item, void*) {
  const auto target = active_target();
  if (event != edsdk::object_event_transfer_request && event != edsdk::object_event_transfer_request_again) {
    if (item && target) target->calls->Release(item);
    return 0;
  }
  if (!target) return 0;
  auto photo = download(*target->calls, item, target->folder, target->stop);
  if (photo) {
    emit_camera_event(*photo);
  } else {
    // The camera holds a shot it offered until the transfer is completed or cancelled.
    if (item) target->calls->DownloadCancel(item);
    emit_camera_event({{"event", "error"}, {"message", messages::download_failed + photo.error()}});
  }
  if (item) target->calls->Release(item);
  return 0;
}

edsdk::Error state_event_handler(std::uint32_t event, std::uint32_t, void*) {
  if (event != edsdk::state_event_shutdown) return 0;
  bool was_active = false;
  {
    std::lock_guard lock(context_mutex);
    was_active = context.has_value();
    if (context) context->disconnected = true;
  }
  if (was_active) emit_camera_event({{"event", "camera_disconnected"}});
  return 0;
}

}  // namespace quorix::camera
