#include <mutex>

#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/archive.hpp"
#include "platform/file_lock.hpp"
#include "platform/process.hpp"
#include "platform/self_update.hpp"
#include "platform/unique_files.hpp"
#include "updater/address.hpp"
#include "updater/http.hpp"
#include "updater/messages.hpp"
#include "updater/minisign.hpp"
#include "updater/release.hpp"
#include "updater/updater.hpp"

namespace quorix::updater {

namespace fs = std::filesystem;

namespace {

// Removes what it names when it goes out of scope, unless released.
class Leftover {
 public:
  explicit Leftover(fs::path p) : path_(std::move(p)) {}
  ~Leftover() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) log::line("update: cannot remove " + path_.string() + ": " + ec.message());
  }
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::unexpected<std::string> fail(const char* message, const std::string& detail) {
  return std::unexpected(message + detail);
}

std::string first_line(std::string_view s) {
  const auto lines = text::split_lines(text::trim(s));
  return lines.empty() ? std::string() : std::string(lines.front());
}

std::expected<void, std::string> unpack(const fs::path& package, const fs::path& folder) {
  auto out = platform::process::run(platform::archive_tool(), {"-xf", package.string(), "-C", folder.string()});
  if (!out) return fail(messages::unreadable_package, " : " + out.error());
  if (out->exit_code != 0) {
    const auto detail = first_line(out->err);
    return std::unexpected(std::string(messages::unreadable_package) + (detail.empty() ? "" : " : " + detail));
  }
  std::error_code ec;
  if (!fs::is_directory(folder / "bin", ec)) return std::unexpected(messages::incomplete_package);
  return {};
}

// One install at a time, and never while the leftovers of an earlier one are removed: in
// this process the mutex, across processes (a second launcher started during an install,
// whose start would remove the first one's backup folder) a lock on a file beside the root.
std::mutex& install_lock() {
  static std::mutex lock;
  return lock;
}

fs::path install_folder(const fs::path& install_root, std::error_code& ec) {
  fs::path root = fs::absolute(install_root, ec).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();  // written with a trailing separator
  return root;
}

// Beside the root, where only those who may replace the program files can write.
fs::path lock_file(const fs::path& root) {
  return root.parent_path() / ("." + root.filename().string() + "-update.lock");
}

std::expected<void, std::string> install_locked(const Config& config, const Offer& offer, const Progress& progress) {
  if (config.public_key.empty()) return std::unexpected(messages::not_configured);
  if (auto key = minisign::parse_public_key(config.public_key); !key) return std::unexpected(key.error());
  if (text::trim(offer.signature).empty()) return std::unexpected(messages::unsigned_update);
  if (config.install_root.empty()) return std::unexpected(messages::install_root_unknown);
  if (!is_allowed_address(offer.url)) return fail(messages::insecure_address, offer.url);
  if (auto newer = check_newer(offer.version, config.running_version); !newer) return newer;

  std::error_code ec;
  const fs::path root = install_folder(config.install_root, ec);
  if (ec || !fs::is_directory(root, ec)) return fail(messages::install_root_missing, config.install_root.string());
  auto held = platform::FileLock::try_take(lock_file(root));
  if (!held && held.error().held_elsewhere) return std::unexpected(messages::already_running);
  if (!held) return fail(messages::cannot_prepare, held.error().text);
  const fs::path parent = root.parent_path();
  const std::string stem = "." + root.filename().string() + "-update-";

  // Download and staging folder sit beside the install root: same file system, so the
  // final exchange is a rename, and a failure leaves nothing inside the program files.
  auto created = platform::create_unique_file(parent, stem, ".tar.gz");
  if (!created) return fail(messages::cannot_prepare, created.error());
  Leftover package(created->path);
  auto downloaded = http::download(offer.url, created->descriptor, progress);
  auto closed = platform::close_file(created->descriptor);
  if (!downloaded) return std::unexpected(downloaded.error());
  if (!closed) return fail(messages::cannot_prepare, closed.error());

  auto trusted_comment = verify_minisign(package.path(), offer.signature, config.public_key);
  if (!trusted_comment) return std::unexpected(trusted_comment.error());
  if (auto named = check_signed_release(*trusted_comment, offer.version); !named) return named;

  auto staging_path = platform::create_unique_folder(parent, stem);
  if (!staging_path) return fail(messages::cannot_prepare, staging_path.error());
  Leftover staging(*staging_path);
  if (auto unpacked = unpack(package.path(), staging.path()); !unpacked) return unpacked;

  const auto mode = fs::status(root, ec).permissions();
  if (!ec) fs::permissions(staging.path(), mode & fs::perms::mask, ec);
  if (ec) return fail(messages::cannot_prepare, ec.message());

  if (auto installed = platform::install_update_tree(staging.path(), root); !installed)
    return fail(messages::cannot_replace, installed.error());
  // The staging path now holds what may go at once, removed on the way out; what a running
  // program still holds waits beside the root for remove_update_leftovers.
  log::line("update " + offer.version + " installed in " + root.string());
  return {};
}

}  // namespace

std::expected<void, std::string> download_and_install(const Config& config, const Offer& offer,
                                                      const Progress& progress) {
  std::unique_lock lock(install_lock(), std::try_to_lock);
  if (!lock.owns_lock()) return std::unexpected(messages::already_running);
  return install_locked(config, offer, progress);
}

void remove_update_leftovers(const Config& config) {
  if (config.install_root.empty()) return;
  std::lock_guard lock(install_lock());
  std::error_code ec;
  const fs::path root = install_folder(config.install_root, ec);
  if (ec) return;
  // An install by another launcher may still need its backup folder to roll back: its
  // leftovers wait for a start when no install runs.
  auto held = platform::FileLock::try_take(lock_file(root));
  if (!held) {
    log::line("update: leftovers kept, the update lock is not free: " + held.error().text);
    return;
  }
  platform::remove_update_leftovers(root);
}

}  // namespace quorix::updater
