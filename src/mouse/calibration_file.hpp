#pragma once
// calibration.json in the data folder: the calibrated monitors and the pointer settings.
// Version 2 is written; the older layout (one monitor, `Points` and `Normals`) is still read.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "mouse/geometry.hpp"

namespace quorix::mouse {

struct PointerSettings {
  std::uint8_t forward_axis = 2;
  Vec3 tip_offset;
  bool operator==(const PointerSettings&) const = default;
};

struct CalibrationFile {
  std::vector<MonitorCalibration> monitors;
  PointerSettings pointer;
};

std::filesystem::path calibration_path();

// A metre value as JSON: the float's shortest decimal form (0.09, not the double nearest
// to 0.09f), null when not finite.
ordered_json metres_json(float value);

// Version 2, two-space indentation; a non-finite tip component is written as null.
std::string serialise(const CalibrationFile& file);

// Version 2, else the older layout, which becomes a calibration of the primary monitor
// (`monitors` names it; "primary" when none is flagged). The error says why neither fits.
std::expected<CalibrationFile, std::string> parse_calibration(std::string_view text,
                                                              const std::vector<platform::Monitor>& monitors);

// The file on disk: nullopt when there is none; an error when it exists but cannot be read
// or parsed. The file itself is never touched, so the operator can inspect it.
std::expected<std::optional<CalibrationFile>, std::string> read_calibration_file(
    const std::vector<platform::Monitor>& monitors);

// Replaces the file whole (folder created as needed).
std::expected<void, std::string> write_calibration_file(const CalibrationFile& file);

}  // namespace quorix::mouse
