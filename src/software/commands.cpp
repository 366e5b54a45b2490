#include "software/commands.hpp"

#include "software/cancellation.hpp"
#include "software/download.hpp"
#include "software/install.hpp"
#include "software/inventory.hpp"

namespace quorix::software {

using bridge::args;
using bridge::no_args;
using Strings = std::vector<std::string>;
using OptString = std::optional<std::string>;

namespace {
void register_download_commands(bridge::Table& t) {
  t.async("download_and_install", args<std::string, std::string, std::string, Strings>("id", "url", "filename", "installArgs"),
          download_and_install);
  t.async("download_zip_and_install_msi",
          args<std::string, std::string, std::string, std::string, Strings>("id", "url", "filename", "msiPath",
                                                                            "installArgs"),
          download_zip_and_install_msi);
  t.async("download_and_extract_zip",
          args<std::string, std::string, std::string, std::string, OptString, Strings, OptString, OptString, OptString,
               OptString>("id", "url", "filename", "extractPath", "postInstallCmd", "postInstallArgs", "gameName",
                          "gameVersion", "gameLaunchExe", "gameCoverUrl"),
          [](std::string id, std::string url, std::string filename, std::string extract_path, OptString cmd,
             Strings cmd_args, OptString name, OptString version, OptString exe, OptString cover) {
            return download_and_extract_zip(ExtractRequest{std::move(id), std::move(url), std::move(filename),
                                                           std::move(extract_path), std::move(cmd), std::move(cmd_args),
                                                           std::move(name), std::move(version), std::move(exe),
                                                           std::move(cover)});
          });
}

}  // namespace

void register_commands(bridge::Table& t) {
  t.sync("get_software_details", args<std::string>("displayNamePattern"), [](const std::string& pattern) {
    auto d = get_software_details(pattern);
    return d ? to_json(*d) : ordered_json(nullptr);
  });
  t.sync("batch_get_software_details", args<Strings>("patterns"), [](const Strings& patterns) {
    ordered_json out = ordered_json::object();
    for (const auto& [pattern, d] : batch_get_software_details(patterns))
      out[pattern] = d ? to_json(*d) : ordered_json(nullptr);
    return out;
  });
  t.sync("check_software_version_by_name", args<std::string>("displayNamePattern"), check_software_version_by_name);
  t.sync("list_installed_software_names", no_args(), list_installed_software_names);

  if (downloads_available()) register_download_commands(t);
  t.sync("cancel_install", args<std::string>("id"), cancel_install);
}
}  // namespace quorix::software
