#pragma once
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace quorix::settings {

// The record kept as game.json in each game's folder.
struct GameInfo {
  std::string game_id;
  std::string name;
  std::string version;
  std::string launch_exe;
  std::string cover_url;
};

ordered_json to_json(const GameInfo& g);
// The full record, or nullopt when a member is missing or not a string.
std::optional<GameInfo> parse_game_info(std::string_view text);

std::optional<GameInfo> read_game_info(const std::string& game_id);
std::expected<void, std::string> write_game_info(const GameInfo& info);
std::vector<GameInfo> list_installed_games();

// A game id names one folder of the games folder: a single, ordinary path component.
bool is_valid_game_id(std::string_view game_id);

}  // namespace quorix::settings
