/*
 * Reads image bytes for thumbnails, reads the camera pictures folder out of the library's settings
 * JSON, and deletes one photo from that folder. Image reads check the extension first and cap the
 * size at max_image_bytes. Each delete reads the settings again, so a folder is accepted only when
 * it equals the path named there now. The file name is then checked as a plain image name, and the
 * folder is opened. The removal itself is left to remove_listed_file. Every failure comes back as
 * a messages text with its cause appended.
 */
#include "muralix/media.hpp"

#include <filesystem>
#include <system_error>

#include "base/bounded_json.hpp"
#include "base/json.hpp"
#include "muralix/messages.hpp"
#include "muralix/removal.hpp"
#include "muralix/rules.hpp"
#include "platform/held_folder.hpp"
#include "platform/plain_files.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

std::expected<std::vector<std::uint8_t>, std::string> read_image_bytes(const std::string& path) {
  const auto file = from_text(path);
  // The extension is checked before any read, so a path without an image extension is refused
  // without opening the file.
  if (!is_image_name(file.filename())) return std::unexpected(messages::not_an_image_file);
  auto bytes = platform::read_plain_file(file, max_image_bytes);
  if (!bytes) return std::unexpected(messages::cannot_read_file + bytes.error());
  return bytes;
}

std::expected<std::string, std::string> read_camera_path() {
  const auto file = settings_file();
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling link counts as present here and fails at
  // the read instead; a status error makes exists false and gives settings_missing.
  if (!fs::exists(fs::symlink_status(file, ec))) return std::unexpected(messages::settings_missing);
  auto bytes = platform::read_plain_file(file, max_settings_bytes);
  if (!bytes) return std::unexpected(messages::settings_unreadable + bytes.error());
  // The bytes are viewed as text in place and parsed under bounded_json's record_file limits.
  auto parsed = bounded_json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                    bounded_json::record_file);
  if (!parsed) return std::unexpected(messages::settings_unparsable + parsed.error());
  const json* value = &*parsed;
  // Walks {"CameraPicturesPath": {"_value": ...}}: a missing key or a non-object at either level
  // gives camera_path_missing.
  for (const char* key : {"CameraPicturesPath", "_value"}) {
    if (!value->is_object() || !value->contains(key)) return std::unexpected(messages::camera_path_missing);
    value = &value->at(key);
  }
  // A _value that is a number, null or object is reported the same way as a missing one.
  if (!value->is_string()) return std::unexpected(messages::camera_path_missing);
  return value->get<std::string>();
}

std::expected<void, std::string> delete_camera_photo(const std::string& folder, const std::string& filename) {
  auto camera = read_camera_path();
  if (!camera) return std::unexpected(camera.error());
  // The settings may have changed since the page listed the folder: nothing is deleted elsewhere.
  if (camera->empty() || folder != *camera) return std::unexpected(messages::not_camera_folder + folder);
  // An empty name, or one with a separator or "..", is refused before any file system access.
  if (filename.empty() || !is_plain_component(filename)) return std::unexpected(messages::invalid_filename);
  if (!is_image_name(from_text(filename))) return std::unexpected(messages::not_an_image_file);
  // A folder that cannot be opened gives directory_not_found with the platform's text; the removal
  // then works on the opened folder's path.
  auto held = platform::HeldFolder::open(from_text(folder), {}, false);
  if (!held) return std::unexpected(messages::directory_not_found + held.error().text);
  return remove_listed_file(held->path(), filename);
}

}  // namespace quorix::muralix
