#pragma once
// How installs share the venue's line: how many download at once, and how fast. Kept as
// downloads.json in the data folder; an absent or broken file means the defaults.
#include <cstdint>
#include <expected>
#include <string>

#include "base/json.hpp"

namespace quorix::settings {

struct DownloadSettings {
  std::int64_t parallel = 1;              // downloads at once, 1 to max_parallel_downloads
  std::int64_t limit_kib_per_second = 0;  // 0: no limit; at most max_download_limit_kib
};
inline constexpr std::int64_t max_parallel_downloads = 4;
inline constexpr std::int64_t max_download_limit_kib = 10'000'000;

inline constexpr const char* invalid_parallel = "Nombre de téléchargements simultanés invalide (1 à 4) : ";  // + value
inline constexpr const char* invalid_limit = "Limite de débit invalide (0 à 10000000 Kio/s) : ";             // + value

ordered_json to_json(const DownloadSettings& s);
DownloadSettings read_download_settings();
// Refuses values out of range with the texts above; the file is left as it was.
std::expected<void, std::string> write_download_settings(const DownloadSettings& s);

}  // namespace quorix::settings
