#pragma once
// What the page shows beside the library: image bytes for thumbnails, from anywhere (the
// library, a USB drive, the camera's folder), and the camera pictures folder that the
// Muralix application names in its settings.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quorix::muralix {

// Larger files are refused: a thumbnail request never pulls an arbitrary file into memory.
inline constexpr std::size_t max_image_bytes = 64 * 1024 * 1024;
// Far above any settings file of the application.
inline constexpr std::size_t max_settings_bytes = 4 * 1024 * 1024;

std::expected<std::vector<std::uint8_t>, std::string> read_image_bytes(const std::string& path);
std::expected<std::string, std::string> read_camera_path();

// Deletes the image `filename` that the page listed in the camera folder `folder`, which
// must still be the folder the settings name; only a file directly inside goes.
std::expected<void, std::string> delete_camera_photo(const std::string& folder, const std::string& filename);

}  // namespace quorix::muralix
