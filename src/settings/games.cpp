/*
 * Reads, writes and lists the game.json records kept in one folder per game under the games
 * folder. Reading and writing check the id with is_valid_game_id before building a path, so the id
 * stays a single component under the games folder. Listing accepts three shapes per folder: a full
 * record, a partial record with only version and launch_exe, or just a .version file, with the
 * folder name used as id and name when the record lacks them.
 */
#include "settings/games.hpp"

#include <filesystem>

#include "base/bounded_json.hpp"
#include "base/text.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"

namespace quorix::settings {

namespace fs = std::filesystem;

namespace {

// Nullopt when the key is absent or holds a non-string, such as a numeric version.
std::optional<std::string> string_member(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool is_valid_game_id(std::string_view id) {
  // The dot names would refer to the games folder itself or its parent.
  if (id.empty() || id == "." || id == "..") return false;
  for (char c : id) {
    // Either slash, a drive colon or a NUL makes the id something other than one plain path
    // component.
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

ordered_json to_json(const GameInfo& g) {
  ordered_json out;
  out["game_id"] = g.game_id;
  out["name"] = g.name;
  out["version"] = g.version;
  out["launch_exe"] = g.launch_exe;
  out["cover_url"] = g.cover_url;
  return out;
}

std::optional<GameInfo> parse_game_info(std::string_view text) {
  auto doc = bounded_json::parse_or_discarded(text, bounded_json::record_file);
  if (!doc.is_object()) return std::nullopt;
  auto id = string_member(doc, "game_id"), name = string_member(doc, "name"), version = string_member(doc, "version"),
       exe = string_member(doc, "launch_exe"), cover = string_member(doc, "cover_url");
  // All five members are required; one missing or non-string member rejects the whole record.
  if (!id || !name || !version || !exe || !cover) return std::nullopt;
  return GameInfo{*id, *name, *version, *exe, *cover};
}

std::optional<GameInfo> read_game_info(const std::string& game_id) {
  if (!is_valid_game_id(game_id)) return std::nullopt;
  auto text = files::read_bounded(folders::games_folder() / game_id / "game.json", bounded_json::record_file.max_bytes);
  if (!text) return std::nullopt;
  return parse_game_info(*text);
}

std::expected<void, std::string> write_game_info(const GameInfo& info) {
  if (!is_valid_game_id(info.game_id)) return std::unexpected("Identifiant de jeu invalide : " + info.game_id);
  auto folder = folders::games_folder() / info.game_id;
  if (auto made = files::ensure_folder(folder); !made) return made;
  return files::write_atomic(folder / "game.json", to_json(info).dump());
}

std::vector<GameInfo> list_installed_games() {
  std::vector<GameInfo> games;
  std::error_code ec;
  fs::directory_iterator it(folders::games_folder(), ec);
  if (ec) return games;
  for (const auto& entry : it) {
    std::error_code dir_ec;
    // Entries whose type cannot be read count as non-directories and are skipped.
    if (!entry.is_directory(dir_ec)) continue;
    const std::string id = entry.path().filename().string();
    if (auto text = files::read_bounded(entry.path() / "game.json", bounded_json::record_file.max_bytes)) {
      if (auto full = parse_game_info(*text)) {
        games.push_back(std::move(*full));
        continue;
      }
      // A record lacking name, game_id or cover_url is still listed when version and launch_exe
      // are strings; the folder name is used as id and name, and the cover stays empty.
      auto doc = bounded_json::parse_or_discarded(*text, bounded_json::record_file);
      if (doc.is_object()) {
        auto version = string_member(doc, "version"), exe = string_member(doc, "launch_exe");
        if (version && exe) games.push_back(GameInfo{id, id, *version, *exe, ""});
      }
      // A game.json that fails both parses drops the folder, even when a .version file exists
      // beside it.
      continue;
    }
    // Without a readable game.json, a .version file alone lists the game with its trimmed version
    // and no executable.
    if (auto version = files::read(entry.path() / ".version")) {
      games.push_back(GameInfo{id, id, text::trimmed(*version), "", ""});
    }
  }
  return games;
}

}  // namespace quorix::settings
