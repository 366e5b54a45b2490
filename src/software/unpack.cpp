#include "software/unpack.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "platform/archive.hpp"
#include "platform/process.hpp"
#include "software/install_messages.hpp"
#include "software/zip_directory.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

// As many links in a chain as Linux follows.
constexpr int max_hops = 40;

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

std::expected<int, std::string> unpack_zip(const fs::path& archive, const fs::path& folder) {
  platform::process::Options options;
  options.no_window = false;
  auto out = platform::process::run(
      platform::archive_tool(),
      {"-x", "--no-same-owner", "--no-same-permissions", "-f", archive.string(), "-C", folder.string()}, options);
  if (!out) return std::unexpected(out.error());
  return out->exit_code;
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
