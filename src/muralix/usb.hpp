#pragma once
// USB transfer: the removable drives, the images on one, and copies of chosen files to it.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "muralix/content.hpp"

namespace quorix::muralix {

struct Drive {
  std::string path;   // the device id and a separator: where the drive's files start
  std::string label;  // shown to the operator
};
ordered_json to_json(const Drive& drive);

// Folders this far below the drive's root are still read; deeper ones are not.
inline constexpr int max_walk_depth = 4;
// A drive may hold any number of files; the listing stops at this many images so that a
// hostile or huge drive cannot fill memory.
inline constexpr std::size_t max_usb_images = 500000;
// The folder every export lands in, directly under the drive's path.
inline constexpr const char* export_folder_name = "Muralix Exports";
// How long the drive listing waits for wmic.
inline constexpr int wmic_timeout_ms = 20000;

// The drive records in wmic's CSV answer (Node,DeviceID,VolumeName), in its order.
std::vector<Drive> parse_wmic_drives(std::string_view output);
std::expected<std::vector<Drive>, std::string> list_usb_drives();

std::expected<std::vector<ContentItem>, std::string> list_usb_images(const std::string& drive_path);
// The source files' own names, in order, for those copied; fails only when none was.
std::expected<std::vector<std::string>, std::string> export_to_usb(const std::vector<std::string>& paths,
                                                                   const std::string& drive_path);

}  // namespace quorix::muralix
