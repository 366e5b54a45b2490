#pragma once
// The one way the launcher reads JSON it did not just build itself: files in the user's
// folders, answers of cameras and servers, messages from the page. Every input has a size
// bound and a nesting bound, both checked before the parser runs, so that nothing that
// recurses (a copy, a dump, a comparison) ever meets more depth than max_depth.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace quorix::bounded_json {

struct Limits {
  std::size_t max_bytes;
  std::size_t max_depth = 64;
};

// SteamVR's files (settings, room, paths) and the registry store: written by others, a few
// kilobytes in practice.
inline constexpr Limits settings_file{16u << 20};
// Files the launcher writes itself: tracker_roles.json, calibration.json, game.json,
// downloads.json, status and resume records, and Muralix's GlobalSettings.json.
inline constexpr Limits record_file{4u << 20};
// Answers of peers: the camera, the update server, the tracker driver's mailbox.
inline constexpr Limits peer_answer{1u << 20};
// Command arguments from the page, the headless host's clients or the command line.
inline constexpr Limits bridge_message{64u << 20};

inline constexpr const char* too_large = "JSON trop volumineux : plus de ";  // + N + too_large_end
inline constexpr const char* too_large_end = " octets";
inline constexpr const char* too_deep = "JSON trop imbriqué : plus de ";  // + N + too_deep_end
inline constexpr const char* too_deep_end = " niveaux";
inline constexpr const char* not_regular = "pas un fichier ordinaire";
inline constexpr const char* cannot_read = "lecture impossible";

// Whether `text` keeps to both limits; the reason otherwise. A single pass without recursion.
std::expected<void, std::string> check(std::string_view text, const Limits& limits);

// The value of `text`; otherwise the reason: over a limit, or the parser's text.
std::expected<json, std::string> parse(std::string_view text, const Limits& limits);
std::expected<ordered_json, std::string> parse_ordered(std::string_view text, const Limits& limits);

// As parse, with a discarded value for every refusal: for the readers whose documented
// default covers an absent, broken or oversized input alike.
json parse_or_discarded(std::string_view text, const Limits& limits);

struct FileError {
  // not_json: within both limits, but the parser refused it. A writer may keep such a file
  // aside before replacing it; every other fault leaves the file alone.
  enum Fault { unreadable, over_limit, not_json } fault;
  std::string text;  // the file's path, " : ", the reason
};

// The file's value; nothing when it does not exist. A file over a limit is refused before
// it is parsed (past max_bytes it is not even read), so a caller that rewrites the file only
// on success leaves it byte for byte on failure.
std::expected<std::optional<json>, FileError> read_file(const std::filesystem::path& path, const Limits& limits);

}  // namespace quorix::bounded_json
