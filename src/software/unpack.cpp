#include "software/unpack.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "platform/archive.hpp"
#include "platform/file_tree.hpp"
#include "platform/process.hpp"
#include "software/install_messages.hpp"
#include "software/zip_directory.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// As many links in a chain as Linux follows.
constexpr int max_hops = 40;
// How often what the archive tool wrote is measured: the pause grows with the time one
// measure takes, so that a tree of many files is not walked all the time.
constexpr milliseconds shortest_pause{20};
constexpr milliseconds longest_pause{500};
constexpr int pause_per_measure = 4;
constexpr milliseconds kill_wait{5000};

bool is_within(const fs::path& path, const fs::path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// Where a link leads, one link of a chain at a time: a dangling link is judged by where it
// points, not by where it lies. nullopt for a loop or an unreadable link.
std::optional<fs::path> final_target(const fs::path& link) {
  std::error_code ec;
  fs::path at = link;
  for (int hop = 0; hop < max_hops; ++hop) {
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) return std::nullopt;
    at = fs::weakly_canonical(target.is_absolute() ? target : at.parent_path() / target, ec);
    if (ec) return std::nullopt;
    if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
  }
  return std::nullopt;
}

// The bytes of the regular files below the folder, links not followed. Entries that go
// while they are counted count as nothing.
std::uint64_t bytes_below(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry;
    if (!fs::is_regular_file(it->symlink_status(entry))) continue;
    const auto size = it->file_size(entry);
    if (!entry) total += size;
  }
  return total;
}

// Removes everything inside the folder, never through a link; the folder stays.
void empty_folder(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const auto& entry : entries) {
    std::error_code type;
    const bool real_folder = fs::is_directory(fs::symlink_status(entry, type));
    if (real_folder) {
      if (auto removed = platform::remove_tree(entry); !removed)
        log::line("extraction arrêtée, dossier non supprimé : " + entry.string() + " : " + removed.error());
    } else if (fs::remove(entry, type); type) {
      log::line("extraction arrêtée, fichier non supprimé : " + entry.string() + " : " + type.message());
    }
  }
}

}  // namespace

std::expected<void, std::string> check_room(const fs::path& archive, const fs::path& folder) {
  const auto needed = zip_unpacked_size(archive);
  if (!needed) return std::unexpected(messages::unreadable_zip);
  std::error_code ec;
  const auto space = fs::space(folder, ec);
  if (ec) return std::unexpected(ec.message());
  if (*needed > space.available)
    return std::unexpected(messages::no_room + std::to_string(*needed) + messages::no_room_free +
                           std::to_string(space.available) + messages::no_room_end);
  return {};
}

std::expected<int, UnpackFailure> unpack_zip(const fs::path& archive, const fs::path& folder) {
  const auto declared = zip_unpacked_size(archive);
  if (!declared) return std::unexpected(UnpackFailure{true, messages::unreadable_zip});
  const std::uint64_t bound =
      std::min(*declared, std::numeric_limits<std::uint64_t>::max() - unpack_margin) + unpack_margin;

  platform::process::ChildOptions options;
  options.no_window = false;
  options.error_stream = platform::process::ErrorStream::capture;
  auto child = platform::process::Child::start(
      platform::archive_tool(),
      {"-x", "--no-same-owner", "--no-same-permissions", "-f", archive.string(), "-C", folder.string()}, options);
  if (!child) return std::unexpected(UnpackFailure{false, child.error()});
  child->close_input();

  milliseconds pause = shortest_pause;
  while (true) {
    const auto code = child->wait(pause);
    // Its messages are read so that the tool never waits on a full pipe; the exit code says enough.
    (void)child->read(milliseconds::zero());
    const auto measured_at = Clock::now();
    // Measured once more after the end: a tool faster than the first pause is held to the bound too.
    if (bytes_below(folder) > bound) {
      child->kill();
      (void)child->wait(kill_wait);
      empty_folder(folder);
      log::line("extraction arrêtée, l'archive dépasse sa taille déclarée : " + archive.string());
      return std::unexpected(UnpackFailure{
          true, messages::unpacked_too_much + std::to_string(*declared) + messages::unpacked_too_much_end});
    }
    if (code) return *code;
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - measured_at);
    pause = std::clamp(took * pause_per_measure, shortest_pause, longest_pause);
  }
}

std::expected<void, std::string> remove_links_leaving(const fs::path& folder) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::unexpected(messages::links_unchecked + ec.message());
  // Gathered first: removing entries while walking a folder may skip others.
  std::vector<fs::path> links;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    if (it->is_symlink(type)) links.push_back(it->path());
  }
  if (ec) return std::unexpected(messages::links_unchecked + ec.message());

  for (const auto& link : links) {
    const auto target = final_target(link);
    if (target && is_within(*target, root)) continue;
    fs::remove(link, ec);
    if (ec) return std::unexpected(messages::links_unchecked + ec.message());
    log::line("lien retiré de l'archive (il sort du dossier) : " + link.string());
  }
  return {};
}

}  // namespace quorix::software
