/*
 * Resolves where photos are saved: the trimmed text of a file in the data folder, else a folder
 * built from environment variables. set_save_folder creates the folder and the data folder before
 * writing that file atomically. It then points the download folder and the status record at the
 * new folder, so a session in progress saves its next shot there.
 */
#include "camera/watcher_save_folder.hpp"

#include <filesystem>

#include "base/text.hpp"
#include "camera/watcher_messages.hpp"
#include "camera/watcher_session.hpp"
#include "camera/watcher_status.hpp"
#include "core/env.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"

namespace quorix::camera {

namespace {

namespace fs = std::filesystem;

// An empty variable counts as unset: it would make the folder relative to wherever the
// launcher was started.
std::optional<std::string> variable(const char* name) {
  auto value = env::get(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

fs::path stored_file() { return folders::data_folder() / "camera_save_folder.txt"; }

std::expected<void, std::string> create_folder(const fs::path& folder) {
  if (auto made = files::ensure_folder(folder); !made)
    return std::unexpected(messages::cannot_create_folder + folder.string() + " : " + made.error());
  return {};
}

}  // namespace

std::optional<std::string> stored_save_folder() {
  auto content = files::read(stored_file());
  if (!content) return std::nullopt;
  // A file holding only whitespace counts as no stored folder.
  std::string folder = text::trimmed(*content);
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::string default_save_folder() {
  // For example, with USERPROFILE unset and HOME=/home/x, the result is /home/x/Quorix/Canon.
  if (auto profile = variable("USERPROFILE")) return (fs::path(*profile) / "Pictures" / "Quorix" / "Canon").string();
  fs::path base = ".";
  if (auto local = variable("LOCALAPPDATA"))
    base = *local;
  else if (auto home = variable("HOME"))
    base = *home;
  return (base / "Quorix" / "Canon").string();
}

// value_or takes its argument by value, so the default is computed even when a stored folder
// exists.
std::string save_folder_or_default() { return stored_save_folder().value_or(default_save_folder()); }

std::expected<void, std::string> set_save_folder(const std::string& requested) {
  const std::string folder = text::trimmed(requested);
  if (folder.empty()) return std::unexpected(messages::empty_save_folder);
  if (auto made = create_folder(folder); !made) return made;
  if (auto made = create_folder(folders::data_folder()); !made) return made;
  // The file is written only after both folders exist, so a folder is stored only once it has been
  // created.
  if (auto written = files::write_atomic(stored_file(), folder); !written) return written;
  set_session_folder(folder);
  write_status_save_folder(folder);
  return {};
}

}  // namespace quorix::camera
