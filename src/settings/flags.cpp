/*
 * Stores each start-up flag in its own text file in the data folder. info maps a flag to its file
 * name and to whether it is opt-out, which decides both the value when the file is absent and
 * which content turns the flag on.
 */
#include "settings/flags.hpp"

#include "base/text.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"

namespace quorix::settings {

namespace {

struct FlagInfo {
  const char* file;
  bool opt_out;
};

FlagInfo info(Flag flag) {
  switch (flag) {
    case Flag::kiosk_on_startup: return {"kiosk_on_startup.txt", false};
    case Flag::steamvr_on_startup: return {"steamvr_on_startup.txt", true};
    case Flag::steamvr_hidden_on_startup: return {"steamvr_hidden_on_startup.txt", false};
    case Flag::mouse_control_on_startup: return {"mouse_control_on_startup.txt", false};
    case Flag::dnp_hot_folder_on_startup: return {"dnp_hot_folder_on_startup.txt", true};
  }
  // Reached only for a value outside the enum's listed members.
  return {"", false};
}

}  // namespace

bool flag_value(Flag flag, const std::optional<std::string>& content) {
  const bool opt_out = info(flag).opt_out;
  if (!content) return opt_out;
  auto value = text::trim(*content);
  // Content is trimmed first, so a trailing newline is ignored; any other text such as "yes"
  // leaves an opt-out flag on and an opt-in flag off.
  return opt_out ? value != "0" : value == "1";
}

bool get_flag(Flag flag) { return flag_value(flag, files::read(folders::data_folder() / info(flag).file)); }

std::expected<void, std::string> set_flag(Flag flag, bool enabled) {
  auto folder = folders::data_folder();
  if (auto made = files::ensure_folder(folder); !made) return made;
  return files::write_atomic(folder / info(flag).file, enabled ? "1" : "0");
}

}  // namespace quorix::settings
