/*
 * Exposes the camera watcher, Wi-Fi download, CCAPI and printer-driver functions to the bridge
 * under fixed command names, each with named arguments decoded from JSON. Most commands are
 * registered with t.sync; uninstalling a driver and installing DNP driver packages use t.async.
 * The Decoder specialisation lets the bridge build the DnpDriverPackage values that the install
 * command receives.
 */
#include "camera/commands.hpp"

#include "camera/activation_tool.hpp"
#include "camera/activation_tool_urls.hpp"
#include "camera/ccapi_compat.hpp"
#include "camera/printer_drivers.hpp"
#include "camera/printer_install.hpp"
#include "camera/printer_messages.hpp"
#include "camera/printer_status.hpp"
#include "camera/watcher.hpp"
#include "camera/watcher_save_folder.hpp"
#include "camera/wifi_downloader.hpp"
#include "software/download.hpp"

namespace quorix::bridge::detail {

// Maps the camelCase members of each package object onto DnpDriverPackage fields through
// decode_object and key.
template <>
struct Decoder<camera::DnpDriverPackage> {
  static auto decode(const json& v) {
    using P = camera::DnpDriverPackage;
    return decode_object(v, key("model", &P::model), key("urlWindows11", &P::url_windows11),
                         key("filenameWindows11", &P::filename_windows11), key("urlWindows10", &P::url_windows10),
                         key("filenameWindows10", &P::filename_windows10));
  }
};

}  // namespace quorix::bridge::detail

namespace quorix::camera {

using bridge::args;
using bridge::no_args;
using Strings = std::vector<std::string>;

namespace {

void register_ccapi_commands(bridge::Table& t) {
  t.sync("camera_check_ccapi_compat", args<std::string>("description"),
         [](const std::string& description) { return to_json(check_ccapi_compat(description)); });
  t.sync("camera_list_ccapi_compatible_models", no_args(), list_ccapi_compatible_models);
  // Returns the found tool's path as text, or nothing when find_activation_tool finds none.
  t.sync("camera_find_activation_tool", no_args(), []() -> std::optional<std::string> {
    auto tool = find_activation_tool();
    if (!tool) return std::nullopt;
    return tool->string();
  });
  t.sync("camera_launch_activation_tool", args<std::optional<std::string>>("explicitPath"), launch_activation_tool);
  t.sync("camera_ccapi_download_url", no_args(), ccapi_download_url);
  t.sync("camera_open_canon_url", args<std::string>("url"), open_canon_url);
  t.sync("camera_open_ccapi_pdf", args<std::string>("which"), open_ccapi_pdf);
}

void register_printer_commands(bridge::Table& t) {
  t.sync("check_printer_driver_installed", args<std::string>("driverName"), check_printer_driver_installed);
  // Builds an object with one member per found pattern, each holding messages::installed_value.
  // Patterns that were not found are simply absent.
  t.sync("batch_check_printer_drivers", args<Strings>("drivers"), [](const Strings& drivers) {
    ordered_json found = ordered_json::object();
    for (const auto& pattern : find_printer_drivers(drivers)) found[pattern] = messages::installed_value;
    return found;
  });
  t.sync("list_printer_driver_names", no_args(), list_printer_driver_names);
  t.async("uninstall_printer_driver", args<std::string>("driverName"), uninstall_printer_driver);
  // The install command is registered only when software downloads are available; otherwise the
  // table has no entry under that name.
  if (software::downloads_available())
    t.async("install_dnp_printer_drivers", args<std::vector<DnpDriverPackage>>("packages"),
            install_dnp_printer_drivers);
  // Gives the DNP driver status as JSON, or null when read_dnp_status returns nothing.
  t.sync("get_dnp_printer_driver_status", no_args(), []() -> ordered_json {
    auto status = read_dnp_status();
    return status ? to_json(*status) : ordered_json(nullptr);
  });
}

void register_wifi_commands(bridge::Table& t) {
  t.sync("camera_wifi_start", no_args(), wifi::start);
  t.sync("camera_wifi_stop", no_args(), wifi::stop);
  t.sync("camera_wifi_running", no_args(), wifi::running);
  t.sync("camera_wifi_status", no_args(), wifi::status);
}

void register_watcher_commands(bridge::Table& t) {
  t.sync("camera_watcher_start", args<std::string>("saveFolder"), camera_watcher_start);
  t.sync("camera_watcher_stop", no_args(), camera_watcher_stop);
  t.sync("camera_watcher_running", no_args(), camera_watcher_running);
  t.sync("camera_watcher_status", no_args(), camera_watcher_status);
  t.sync("camera_save_folder_get", no_args(), save_folder_or_default);
  t.sync("camera_save_folder_set", args<std::string>("saveFolder"), set_save_folder);
}

}  // namespace

// Registers the four groups in turn into the same table.
void register_commands(bridge::Table& t) {
  register_watcher_commands(t);
  register_wifi_commands(t);
  register_ccapi_commands(t);
  register_printer_commands(t);
}

}  // namespace quorix::camera
