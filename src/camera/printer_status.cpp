/*
 * Stores the result of the last complete DNP driver installation as a small JSON object, with
 * installed_models and message, in the user's data folder. Writing makes the folder and then
 * writes to_json's output atomically. Reading rejects a file over 1 MiB, anything that does not
 * parse to an object, and any record whose fields have the wrong types.
 */
#include "camera/printer_status.hpp"

#include "base/bounded_json.hpp"
#include "core/env.hpp"
#include "core/files.hpp"

namespace quorix::camera {

namespace fs = std::filesystem;

namespace {
// A status lists a few models; anything much larger was not written by us.
constexpr std::uintmax_t max_status_bytes = 1 << 20;
}  // namespace

ordered_json to_json(const DnpDriverInstallStatus& s) {
  ordered_json out;
  out["installed_models"] = s.installed_models;
  out["message"] = s.message;
  return out;
}

fs::path dnp_status_file() {
  const auto appdata = env::get("APPDATA");
  return fs::path(appdata ? *appdata : ".") / "Quorix" / "dnp_printer_drivers.json";
}

std::optional<DnpDriverInstallStatus> read_dnp_status() {
  std::error_code ec;
  const auto path = dnp_status_file();
  const auto size = fs::file_size(path, ec);
  if (ec || size > max_status_bytes) return std::nullopt;
  auto bytes = files::read(path);
  if (!bytes) return std::nullopt;
  // A parse failure shows up as a value that is not an object, which the next check turns into
  // nullopt.
  const json doc = bounded_json::parse_or_discarded(*bytes, bounded_json::record_file);
  if (!doc.is_object()) return std::nullopt;
  const auto models = doc.find("installed_models");
  const auto message = doc.find("message");
  if (models == doc.end() || !models->is_array() || message == doc.end() || !message->is_string()) return std::nullopt;
  DnpDriverInstallStatus status;
  for (const auto& m : *models) {
    // A single non-string entry rejects the whole record rather than being skipped.
    if (!m.is_string()) return std::nullopt;
    status.installed_models.push_back(m.get<std::string>());
  }
  status.message = message->get<std::string>();
  return status;
}

std::expected<void, std::string> write_dnp_status(const DnpDriverInstallStatus& status) {
  const auto path = dnp_status_file();
  if (auto made = files::ensure_folder(path.parent_path()); !made) return made;
  // dump(2) indents by two spaces, and ordered_json keeps installed_models before message.
  return files::write_atomic(path, to_json(status).dump(2));
}

}  // namespace quorix::camera
