/*
 * Lists the removable drives by running wmic and parsing its CSV answer, with each drive's path
 * being its device id plus a separator. list_usb_images and export_to_usb take that path text
 * back. walk collects image items depth first and shares one vector across the recursion, so
 * max_usb_images caps the whole drive. export_to_usb copies each source into one export folder and
 * gathers each failure's text. It fails only when nothing was copied.
 */
#include "muralix/usb.hpp"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/text.hpp"
#include "muralix/free_names.hpp"
#include "muralix/messages.hpp"
#include "muralix/rules.hpp"
#include "platform/process.hpp"

namespace quorix::muralix {

namespace fs = std::filesystem;

ordered_json to_json(const Drive& drive) { return {{"path", drive.path}, {"label", drive.label}}; }

namespace {

// Example: "a, ,b" gives "a", "", "b"; a line with no comma gives one field. When no comma is
// found, substr clamps the huge length to the end of the line.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto comma = line.find(',', start);
    fields.push_back(text::trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

std::vector<Drive> parse_wmic_drives(std::string_view output) {
  std::vector<Drive> drives;
  // With this separator, "E:" becomes "E:\" on Windows, the root of the drive rather than its
  // current directory.
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  for (std::size_t start = 0; start < output.size();) {
    auto end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    auto line = output.substr(start, end - start);
    start = end + 1;
    // wmic ends its lines with CRLF, so the "\r" is dropped before trimming; blank lines are
    // skipped.
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::trim(line);
    if (line.empty()) continue;
    const auto fields = split_fields(line);
    // Skips the "Node,DeviceID,VolumeName" header and any line too short to hold both columns.
    if (fields.size() < 3 || (fields[0] == "Node" && fields[1] == "DeviceID")) continue;
    const auto device = fields[1];
    const auto volume = fields[2];
    if (device.empty()) continue;
    // Example: device "E:" with volume "PHOTOS" gives "PHOTOS (E:)", and with no volume it gives
    // "E:"; substr drops the device's last character, the colon.
    auto label = volume.empty() ? std::string(device)
                                : std::string(volume) + " (" + std::string(device.substr(0, device.size() - 1)) + ":)";
    drives.push_back({std::string(device) + separator, std::move(label)});
  }
  return drives;
}

std::expected<std::vector<Drive>, std::string> list_usb_drives() {
  platform::process::Options options;
  options.timeout = std::chrono::milliseconds(wmic_timeout_ms);
  auto ran = platform::process::run(
      "wmic", {"logicaldisk", "where", "drivetype=2", "get", "DeviceID,VolumeName", "/format:csv"}, options);
  if (!ran) return std::unexpected(messages::wmic_failed + ran.error());
  // The output is decoded lossily, so bytes that are not valid UTF-8 cannot stop the parse.
  return parse_wmic_drives(text::utf8_lossy(ran->out));
}

namespace {

// Depth first, each subfolder walked where it is met. Links are neither entered nor
// listed: a drive's link could lead anywhere on this machine.
void walk(const fs::path& folder, int depth, std::vector<ContentItem>& items) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // An iteration error ends this folder's listing silently, and the shared count stops every level
  // once the cap is reached.
  for (; !ec && it != fs::directory_iterator() && items.size() < max_usb_images; it.increment(ec)) {
    const auto type = own_type(*it);
    const auto name = it->path().filename();
    if (type == fs::file_type::directory) {
      const auto shown = to_text(name);
      // Folders starting with "$" or "." are skipped. The root is depth 0, so folders down to
      // depth 4 are listed, but none below them.
      if (depth < max_walk_depth && !shown.starts_with('$') && !shown.starts_with('.'))
        walk(it->path(), depth + 1, items);
    } else if (type == fs::file_type::regular && is_image_name(name)) {
      std::error_code size_ec;
      const auto size = it->file_size(size_ec);
      // A size that cannot be read is recorded as 0 rather than dropping the image.
      items.push_back({to_text(name), to_text(it->path()), size_ec ? 0 : static_cast<std::uint64_t>(size), false});
    }
  }
}

// An error while checking counts as an absent drive.
bool drive_exists(const fs::path& drive) {
  std::error_code ec;
  return fs::exists(drive, ec);
}

}  // namespace

std::expected<std::vector<ContentItem>, std::string> list_usb_images(const std::string& drive_path) {
  const auto drive = from_text(drive_path);
  if (!drive_exists(drive)) return std::unexpected(messages::drive_not_found + drive_path);
  std::vector<ContentItem> items;
  walk(drive, 0, items);
  return items;
}

std::expected<std::vector<std::string>, std::string> export_to_usb(const std::vector<std::string>& paths,
                                                                   const std::string& drive_path) {
  const auto drive = from_text(drive_path);
  if (!drive_exists(drive)) return std::unexpected(messages::drive_not_found + drive_path);
  const auto folder = drive / export_folder_name;
  std::error_code ec;
  // create_directories does not fail when the folder already exists; the type check below then
  // rejects a file or a link at that name.
  fs::create_directories(folder, ec);
  // A link at the folder's name would send the copies anywhere: only a real folder takes them.
  if (!ec && fs::symlink_status(folder, ec).type() != fs::file_type::directory)
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return std::unexpected(messages::cannot_create_export_folder + ec.message());

  std::vector<std::string> copied;
  std::string errors;
  auto error = [&](const std::string& text) {
    if (!errors.empty()) errors += messages::error_separator;
    errors += text;
  };
  for (const auto& given : paths) {
    const auto source = from_text(given);
    std::error_code type_ec;
    const auto name = to_text(source.filename());
    // The status is not followed, so a link to a file is refused as not_a_file.
    if (fs::symlink_status(source, type_ec).type() != fs::file_type::regular) {
      error(messages::not_a_file + given);
    } else if (name.empty() || text::utf8_lossy(name) != name) {
      error(messages::invalid_name + given);
    } else if (auto done = copy_under_free_name(source, folder); done) {
      // The source's own name is recorded, whatever name copy_under_free_name gave the copy.
      copied.push_back(name);
    } else {
      error(messages::cannot_copy + name + ": " + done.error());
    }
  }
  // On partial success the errors are dropped and only the copied names return; an empty paths
  // list returns an empty list.
  if (copied.empty() && !errors.empty()) return std::unexpected(errors);
  return copied;
}

}  // namespace quorix::muralix
