#pragma once
// The three install pipelines: an installer program, a ZIP holding an MSI package, and a
// ZIP unpacked into a folder (games and folder-installed software).
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorix::software {

std::expected<void, std::string> download_and_install(const std::string& id, const std::string& url,
                                                      const std::string& filename,
                                                      const std::vector<std::string>& install_args);

std::expected<void, std::string> download_zip_and_install_msi(const std::string& id, const std::string& url,
                                                              const std::string& filename, const std::string& msi_path,
                                                              const std::vector<std::string>& install_args);

struct ExtractRequest {
  std::string id, url, filename, extract_path;
  std::optional<std::string> post_install_cmd;
  std::vector<std::string> post_install_args;
  std::optional<std::string> game_name, game_version, game_launch_exe, game_cover_url;
  // The archive's SHA-256 from the game's manifest: checked before anything is unpacked.
  std::optional<std::string> sha256;
};
std::expected<void, std::string> download_and_extract_zip(const ExtractRequest& request);

// The text shown for a download that is not a ZIP: its first 200 bytes read as
// ISO 8859-1, trimmed, cut to at most 120 bytes of UTF-8 without splitting a character.
// Only that head of the file is ever read.
inline constexpr std::size_t preview_bytes = 200;
std::string not_a_zip_preview(const std::string& bytes);

// Runs the program, killing it after the limit: its exit code, or the system's text,
// or "timeout apres <limit>s".
std::expected<int, std::string> run_with_limit(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::seconds limit,
                                               const std::optional<std::filesystem::path>& working_dir = std::nullopt);

}  // namespace quorix::software
