/*
 * Installs DNP printer-driver packages. For each package it picks the download for the running
 * Windows version and fetches it into its own folder under a fresh work folder. It then runs an
 * EXE installer at once, or unpacks a ZIP and collects its INF files, or else its x64 setup
 * programs, into a shared Run. Once every package is handled, all collected INF files go through
 * one raised batch and all setup programs through another; the work folder is then removed and
 * finish reports the outcome. Per-package problems become error entries, and the loop goes on. A
 * process-wide mutex serialises whole installations.
 */
#include "camera/printer_install.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <set>

#include "base/text.hpp"
#include "camera/printer_elevated.hpp"
#include "camera/printer_messages.hpp"
#include "camera/printer_status.hpp"
#include "platform/file_tree.hpp"
#include "platform/private_files.hpp"
#include "platform/registry.hpp"
#include "settings/games.hpp"
#include "software/download.hpp"
#include "software/install.hpp"
#include "software/install_events.hpp"
#include "software/install_messages.hpp"
#include "software/inventory.hpp"
#include "software/unpack.hpp"

namespace quorix::camera {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

namespace {

// Each directly run EXE installer gets five minutes before run_with_limit gives up on it.
constexpr auto exe_limit = 300s;
// Files looked at in one unpacked package: DNP's packages hold a few hundred.
constexpr size_t max_scanned = 100000;

// Held for a whole install_dnp_printer_drivers call. Every call removes and reuses the same work
// folder name, so two overlapping calls would clash.
std::mutex one_installation;

void send(const std::string& status, const std::optional<std::string>& message) {
  software::send_install_event(messages::dnp_event_id, status, message);
}

// Lower-cases A to Z only and leaves every other byte, including the bytes of multi-byte UTF-8
// characters, as it is.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

// Example: {"a","b"} with ", " gives "a, b"; an empty list gives "".
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? std::string(separator) : "") + items[i];
  return out;
}

// The work folder: quorix_dnp_drivers in the temporary folder, emptied first. When another
// user holds that name, a new private folder beside it.
std::expected<fs::path, std::string> fresh_work_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  const fs::path usual = temp / "quorix_dnp_drivers";
  (void)platform::remove_tree(usual);
  if (platform::ensure_private_folder(usual)) return usual;
  return platform::make_private_folder(temp, "quorix_dnp_drivers-");
}

// The model as a folder name: ASCII letters and digits, everything else "_"; a second
// package whose model gives the same name gets "_2", and so on.
fs::path package_folder(const fs::path& work, const std::string& model, std::set<std::string>& used) {
  // Example: models "DS-620" and "ds_620" both become names that lower to "ds_620", so the second
  // one gets "ds_620_2".
  std::string name = model.empty() ? "_" : model;
  for (char& c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) c = '_';
  }
  std::string unique = name;
  // Names are compared lower-cased because Windows folder names ignore case.
  for (int n = 2; used.contains(ascii_lower(unique)); ++n) unique = name + "_" + std::to_string(n);
  used.insert(ascii_lower(unique));
  return work / unique;
}

// Result of scan: the matching files, plus the iterator's error text when the walk stopped on an
// error.
struct Scan {
  std::vector<fs::path> files;
  std::optional<std::string> error;
};

// Regular files under `root` (links are never followed) that `take` accepts, by their path
// relative to `root`, lower-cased, in name order.
template <class Take>
Scan scan(const fs::path& root, Take take) {
  Scan result;
  std::error_code ec;
  size_t seen = 0;
  // The walk stops at the first iterator error or after max_scanned entries, with folders counted
  // too. Files beyond that limit are left out without an error.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end && seen < max_scanned;
       it.increment(ec), ++seen) {
    std::error_code type;
    // An entry whose type cannot be read fails these checks and is skipped.
    if (!it->is_regular_file(type) || it->is_symlink(type)) continue;
    // take sees the whole relative path, so "setup" or "x64" in a folder name counts too.
    if (take(ascii_lower(it->path().lexically_relative(root).generic_string()))) result.files.push_back(it->path());
  }
  if (ec) result.error = ec.message();
  // Sorting makes the install order independent of the order in which the directory is walked.
  std::sort(result.files.begin(), result.files.end());
  return result;
}

// The path it gets is already lower-cased, so ".INF" matches too.
bool is_inf(const std::string& path) { return path.ends_with(".inf"); }

// Example: "x64/setup.exe" matches, while "x86/setup.exe" and "x64/uninstall_setup.exe" do not.
bool is_x64_setup(const std::string& path) {
  return path.ends_with(".exe") && path.find("setup") != std::string::npos && path.find("x64") != std::string::npos &&
         path.find("uninstall") == std::string::npos;
}

// State shared by every package of one installation: models done, error entries, and files waiting
// for the two raised batches together with their models.
struct Run {
  std::vector<std::string> installed;
  std::vector<std::string> errors;
  std::vector<fs::path> infs, setups;
  std::vector<std::string> inf_models, setup_models;
};

// Unpacks a ZIP package and files its INF or setup programs; an error entry, or nothing.
// Only an archive tool that cannot start ends the whole installation (the outer error).
std::expected<std::optional<std::string>, std::string> take_archive(const std::string& model, const fs::path& archive,
                                                                    const fs::path& folder, Run& run) {
  send("installing", messages::extracting + model + "...");
  const fs::path extracted = folder / "extracted";
  std::error_code ec;
  fs::create_directory(extracted, ec);
  if (ec) return model + messages::extraction_failed;
  if (auto room = software::check_room(archive, extracted); !room) return model + ": " + room.error();
  auto code = software::unpack_zip(archive, extracted);
  // A refused archive is this package's error. Any other unpack failure means the tool did not
  // start, and that ends the whole installation.
  if (!code && code.error().refused) return model + ": " + code.error().text;
  if (!code) return std::unexpected(messages::tar_not_started + code.error().text);
  // A nonzero exit code from the tool is this package's extraction failure.
  if (*code != 0) return model + messages::extraction_failed;
  if (auto pruned = software::remove_links_leaving(extracted); !pruned) return model + ": " + pruned.error();

  auto infs = scan(extracted, is_inf);
  if (infs.error) return model + messages::inf_scan_failed + *infs.error + ")";
  // A package with any INF file contributes only those files; setup programs are looked for only
  // when no INF file is found.
  if (!infs.files.empty()) {
    send("installing", messages::ready_for_admin + model + messages::ready_end);
    run.infs.insert(run.infs.end(), infs.files.begin(), infs.files.end());
    // The model counts as installed only if the whole INF batch later succeeds.
    run.inf_models.push_back(model);
    return std::nullopt;
  }
  auto setups = scan(extracted, is_x64_setup);
  if (setups.error) return model + messages::setup_scan_failed + *setups.error + ")";
  if (setups.files.empty()) return model + messages::nothing_to_install;
  send("installing", messages::ready_for_admin + model + messages::ready_end);
  run.setups.insert(run.setups.end(), setups.files.begin(), setups.files.end());
  run.setup_models.push_back(model);
  return std::nullopt;
}

std::optional<std::string> run_installer(const std::string& model, const fs::path& exe, Run& run) {
  send("installing", messages::running_exe + model + "...");
  // Installers run silently with /S and unraised; only exit code 0 counts the model as installed.
  auto code = software::run_with_limit(exe.string(), {"/S"}, exe_limit);
  if (!code) return model + messages::exe_failed + code.error() + ")";
  if (*code != 0) return model + messages::exe_failed + software::messages::exit_code + std::to_string(*code) + ")";
  run.installed.push_back(model);
  return std::nullopt;
}

// One package: an error entry, or nothing; the outer error ends the installation.
std::expected<std::optional<std::string>, std::string> take_package(const DnpDriverPackage& p, bool windows11,
                                                                    const fs::path& folder, Run& run) {
  const auto& model = p.model;
  std::optional<std::string> url = windows11 ? p.url_windows11 : p.url_windows10;
  std::optional<std::string> filename = windows11 ? p.filename_windows11 : p.filename_windows10;
  // Windows 10 falls back to the Windows 11 download when either of its own two fields is missing;
  // Windows 11 has no fallback.
  if (!windows11 && (!url || !filename)) {
    url = p.url_windows11;
    filename = p.filename_windows11;
  }
  if (!url || !filename) return model + messages::no_package;

  send("installing", messages::downloading + model + "...");
  // The file name comes from the package data and becomes a path inside the folder, so it has to
  // pass is_valid_game_id first.
  if (!settings::is_valid_game_id(*filename))
    return model + messages::download_failed + software::messages::invalid_name + *filename + ")";
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (ec) return model + messages::download_failed + ec.message() + ")";
  const fs::path file = folder / *filename;
  const std::string lowered = ascii_lower(*filename);
  const bool exe = lowered.ends_with(".exe");
  if (auto got = software::download_file(messages::dnp_event_id, *url, file, exe); !got)
    return model + messages::download_failed + got.error() + ")";

  // The extension, ignoring case, decides the handling. Anything but .zip or .exe is reported
  // unsupported only after it has been downloaded.
  if (lowered.ends_with(".zip")) return take_archive(model, file, folder, run);
  if (exe) return run_installer(model, file, run);
  return model + messages::unsupported_format + *filename + ")";
}

// When there is any error, its summary becomes the only error entry and the error event, prefixed
// by the installed models if there are some; the status file is left alone. Only full success
// sorts and dedups the models, writes the status file (a write failure is ignored) and sends done.
void finish(Run& run) {
  if (!run.errors.empty()) {
    const std::string message = run.installed.empty() ? join(run.errors, " ; ")
                                                      : messages::partly_installed + join(run.installed, ", ") +
                                                            messages::errors_after + join(run.errors, " ; ");
    send("error", message);
    run.errors = {message};
    return;
  }
  std::sort(run.installed.begin(), run.installed.end());
  run.installed.erase(std::unique(run.installed.begin(), run.installed.end()), run.installed.end());
  const std::string message = messages::all_installed + join(run.installed, ", ");
  (void)write_dnp_status({run.installed, message});
  // An empty package list reaches this point with no models and reports none_installed.
  send("done", run.installed.empty() ? std::string(messages::none_installed) : message);
}

}  // namespace

// A missing or unreadable value, or one that is not a whole number, counts as not Windows 11.
// Build 22000 and later counts as Windows 11.
bool is_windows11() {
  auto value =
      reg::get_value(reg::Hive::local_machine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber");
  if (!value) return false;
  auto text = software::registry_string(*value);
  if (!text) return false;
  const auto digits = text::trim(*text);
  long build = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), build);
  return ec == std::errc() && end == digits.data() + digits.size() && build > 21999;
}

std::expected<void, std::string> install_dnp_printer_drivers(const std::vector<DnpDriverPackage>& packages) {
  // A second caller blocks here until the first has finished, raised batches included.
  std::lock_guard lock(one_installation);
  const bool windows11 = is_windows11();
  auto work = fresh_work_folder();
  if (!work) return std::unexpected(work.error());

  Run run;
  std::set<std::string> used;
  for (const auto& package : packages) {
    // package_folder only computes the path; take_package creates the folder.
    auto taken = take_package(package, windows11, package_folder(*work, package.model, used), run);
    if (!taken) {
      (void)platform::remove_tree(*work);
      return std::unexpected(taken.error());
    }
    if (*taken) run.errors.push_back(**taken);
  }
  if (!run.infs.empty()) {
    send("installing", std::string(messages::admin_for_inf));
    // All INF models of the batch share its result: a single failed file leaves none of them
    // marked installed.
    if (auto done = run_elevated_batch(BatchKind::inf, *work, run.infs); done)
      run.installed.insert(run.installed.end(), run.inf_models.begin(), run.inf_models.end());
    else
      run.errors.push_back(done.error());
  }
  if (!run.setups.empty()) {
    send("installing", std::string(messages::admin_for_setup));
    if (auto done = run_elevated_batch(BatchKind::setup, *work, run.setups); done)
      run.installed.insert(run.installed.end(), run.setup_models.begin(), run.setup_models.end());
    else
      run.errors.push_back(done.error());
  }
  (void)platform::remove_tree(*work);

  finish(run);
  // finish has collapsed the errors into one entry, so this is the full summary.
  if (!run.errors.empty()) return std::unexpected(run.errors.front());
  return {};
}

}  // namespace quorix::camera
