/*
 * Resolves where downloads go: the system temporary folder, created if absent, then a private
 * quorix_install inside it, or a newly made private folder when that fails.
 */
#include "software/download_folder.hpp"

#include "core/files.hpp"
#include "base/log.hpp"
#include "platform/private_files.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> download_folder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(ec.message());
  if (auto made = files::ensure_folder(temp); !made) return std::unexpected(made.error());

  const fs::path usual = temp / "quorix_install";
  auto ours = platform::ensure_private_folder(usual);
  if (ours) return usual;
  // The refusal is only logged, and the download goes on through the fallback folder.
  log::line(ours.error() + " ; ce téléchargement passe par un nouveau dossier privé");
  return platform::make_private_folder(temp, "quorix_install-");
}

}  // namespace quorix::software
