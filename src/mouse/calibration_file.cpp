/*
 * Reads and writes calibration.json. Writing goes from a CalibrationFile through serialise, which
 * writes version 2 with metres through metres_json, to files::write_atomic. Reading goes through
 * read_calibration_file (absence, type and size checks), then parse_calibration, which tries
 * current_layout and falls back to legacy_layout. Parsing is all or nothing: any malformed member
 * makes a layout reject the whole file. The monitor list is needed only to name the primary
 * monitor for the older layout.
 */
#include "mouse/calibration_file.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/bounded_json.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "mouse/messages.hpp"

namespace quorix::mouse {

namespace fs = std::filesystem;

namespace {

// A calibration holds a few dozen numbers; anything far larger is not one of ours.
constexpr std::uintmax_t max_file_size = 1 << 20;

ordered_json vec_json(Vec3 v) {
  ordered_json o;
  o["x"] = metres_json(v.x);
  o["y"] = metres_json(v.y);
  o["z"] = metres_json(v.z);
  return o;
}

ordered_json vec_list(const std::vector<Vec3>& list) {
  ordered_json a = ordered_json::array();
  for (const auto& v : list) a.push_back(vec_json(v));
  return a;
}

// Any JSON number is accepted, integer or not, and narrowed to float.
std::optional<float> component(const json& v) {
  if (!v.is_number()) return std::nullopt;
  return static_cast<float>(v.get<double>());
}

std::optional<Vec3> vec_from(const json& v) {
  if (!v.is_object()) return std::nullopt;
  // A missing key rejects the vector, as does a non-number.
  auto member = [&](const char* k) { return v.contains(k) ? component(v[k]) : std::nullopt; };
  auto x = member("x"), y = member("y"), z = member("z");
  if (!x || !y || !z) return std::nullopt;
  return Vec3{*x, *y, *z};
}

// One bad element rejects the whole list.
std::optional<std::vector<Vec3>> vec_list_from(const json& o, const char* key) {
  if (!o.contains(key) || !o[key].is_array()) return std::nullopt;
  std::vector<Vec3> out;
  for (const auto& v : o[key]) {
    auto p = vec_from(v);
    if (!p) return std::nullopt;
    out.push_back(*p);
  }
  return out;
}

std::optional<CalibrationFile> current_layout(const json& root) {
  // Only version exactly 2 fits. Any other value leaves the text to the older layout.
  if (!root.contains("version") || root["version"] != 2) return std::nullopt;
  if (!root.contains("monitors") || !root["monitors"].is_array()) return std::nullopt;
  CalibrationFile file;
  for (const auto& m : root["monitors"]) {
    // One malformed monitor rejects the whole file.
    if (!m.is_object() || !m.contains("monitor_id") || !m["monitor_id"].is_string()) return std::nullopt;
    auto points = vec_list_from(m, "points");
    auto normals = vec_list_from(m, "normals");
    if (!points || !normals) return std::nullopt;
    file.monitors.push_back({m["monitor_id"].get<std::string>(), std::move(*points), std::move(*normals)});
  }
  if (root.contains("forward_axis")) {
    const auto& a = root["forward_axis"];
    // Must be an unsigned integer from 0 to 255: a negative or fractional value rejects the file,
    // and an absent key keeps the default of 2.
    if (!a.is_number_unsigned() || a.get<std::uint64_t>() > 255) return std::nullopt;
    file.pointer.forward_axis = static_cast<std::uint8_t>(a.get<std::uint64_t>());
  }
  if (root.contains("tip_offset")) {
    const auto& t = root["tip_offset"];
    if (!t.is_array() || t.size() != 3) return std::nullopt;
    // A component written as null (it was not finite) reads as 0.
    float c[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
      if (t[i].is_null()) continue;
      auto v = component(t[i]);
      if (!v) return std::nullopt;
      // A value whose float form is not finite is also read as 0.
      c[i] = std::isfinite(*v) ? *v : 0;
    }
    file.pointer.tip_offset = {c[0], c[1], c[2]};
  }
  return file;
}

std::optional<CalibrationFile> legacy_layout(const json& root, const std::vector<platform::Monitor>& monitors) {
  // The older layout uses capitalised keys and holds a single monitor.
  auto points = vec_list_from(root, "Points");
  auto normals = vec_list_from(root, "Normals");
  if (!points || !normals) return std::nullopt;
  std::string primary = "primary";
  for (const auto& m : monitors)
    if (m.is_primary) {
      primary = m.id;
      break;
    }
  CalibrationFile file;
  file.monitors.push_back({primary, std::move(*points), std::move(*normals)});
  return file;
}

}  // namespace

fs::path calibration_path() { return folders::data_folder() / "calibration.json"; }

// std::to_chars writes the float's shortest form, "0.09", and strtod turns that into the double
// 0.09. The dump then shows 0.09 rather than the widened 0.09000000357627869, and 32 bytes is
// enough for any float.
ordered_json metres_json(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

std::string serialise(const CalibrationFile& file) {
  ordered_json root;
  root["version"] = 2;
  root["monitors"] = ordered_json::array();
  for (const auto& m : file.monitors) {
    ordered_json o;
    o["monitor_id"] = m.monitor_id;
    o["points"] = vec_list(m.points);
    o["normals"] = vec_list(m.normals);
    root["monitors"].push_back(std::move(o));
  }
  // The pointer settings are always written, so a saved file reads back with explicit values
  // rather than defaults.
  root["forward_axis"] = file.pointer.forward_axis;
  const Vec3 t = file.pointer.tip_offset;
  root["tip_offset"] = ordered_json::array({metres_json(t.x), metres_json(t.y), metres_json(t.z)});
  return root.dump(2);
}

std::expected<CalibrationFile, std::string> parse_calibration(std::string_view text,
                                                              const std::vector<platform::Monitor>& monitors) {
  auto parsed = bounded_json::parse(text, bounded_json::record_file);
  if (!parsed) return std::unexpected(std::string(messages::unreadable_file) + parsed.error());
  const json& root = *parsed;
  // A non-object root, or one that fits neither layout, gets the unknown-layout reason. A file
  // that fails version 2 but holds Points and Normals is read as the older layout.
  if (root.is_object()) {
    if (auto file = current_layout(root)) return std::move(*file);
    if (auto file = legacy_layout(root, monitors)) return std::move(*file);
  }
  return std::unexpected(std::string(messages::unreadable_file) + messages::unknown_layout);
}

std::expected<std::optional<CalibrationFile>, std::string> read_calibration_file(
    const std::vector<platform::Monitor>& monitors) {
  const fs::path path = calibration_path();
  std::error_code ec;
  // symlink_status does not follow a link, so a link is refused as not a regular file.
  const auto status = fs::symlink_status(path, ec);
  // Tested before ec, so an absent file always means no calibration.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) return std::unexpected(std::string(messages::unreadable_file) + ec.message());
  if (status.type() != fs::file_type::regular)
    return std::unexpected(std::string(messages::unreadable_file) + "pas un fichier ordinaire");
  // The size is checked before reading, so an oversized file is never loaded into memory.
  const auto size = fs::file_size(path, ec);
  if (ec || size > max_file_size)
    return std::unexpected(std::string(messages::unreadable_file) + (ec ? ec.message() : "fichier trop grand"));
  auto text = files::read(path);
  if (!text) return std::unexpected(std::string(messages::unreadable_file) + "lecture impossible");
  auto parsed = parse_calibration(*text, monitors);
  if (!parsed) return std::unexpected(parsed.error());
  return std::optional<CalibrationFile>(std::move(*parsed));
}

std::expected<void, std::string> write_calibration_file(const CalibrationFile& file) {
  const fs::path path = calibration_path();
  std::error_code ec;
  // Its error is not checked here: a folder that could not be made shows up as the write's
  // failure.
  fs::create_directories(path.parent_path(), ec);
  auto written = files::write_atomic(path, serialise(file));
  if (!written) return std::unexpected(std::string(messages::writing) + path.string() + " : " + written.error());
  return {};
}

}  // namespace quorix::mouse
