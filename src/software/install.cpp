#include "software/install.hpp"

#include "base/log.hpp"
#include "core/env.hpp"
#include "core/files.hpp"
#include "core/folders.hpp"
#include "core/lowercase.hpp"
#include "platform/file_tree.hpp"
#include "platform/process.hpp"
#include "platform/swap_folders.hpp"
#include "settings/games.hpp"
#include "software/cancellation.hpp"
#include "software/checksum.hpp"
#include "software/download.hpp"
#include "software/download_folder.hpp"
#include "software/install_events.hpp"
#include "software/install_messages.hpp"
#include "software/install_queue.hpp"
#include "software/staging.hpp"
#include "software/unpack.hpp"
#include "software/zip_directory.hpp"

namespace quorix::software {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds msi_limit{600};

std::expected<void, std::string> fail(const std::string& id, std::string message) {
  send_install_event(id, "error", message);
  return std::unexpected(std::move(message));
}

// Names that end up as one file or folder inside the temporary folder must stay there.
bool is_plain_name(const std::string& name) { return settings::is_valid_game_id(name); }

std::expected<void, std::string> check_plain_name(const std::string& id, const std::string& name) {
  if (is_plain_name(name)) return {};
  return fail(id, messages::invalid_name + name);
}

platform::process::Options visible_program() {
  platform::process::Options options;
  options.no_window = false;
  return options;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// A cancel that came as the download ended: the package is not installed.
std::unexpected<std::string> discard(const std::string& id, const fs::path& download) {
  std::error_code ec;
  fs::remove(download, ec);
  return install_cancelled(id);
}

// The staged folder takes the place of the installed one in one exchange of names; the old
// content, now under the staging name, goes afterwards. A new folder gets the usual
// permissions, not the owner-only ones it was created with.
std::expected<void, std::string> put_in_place(const fs::path& staging, const fs::path& folder) {
  std::error_code ec;
  fs::permissions(staging,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  ec);
  if (fs::symlink_status(folder, ec).type() == fs::file_type::not_found) {
    fs::rename(staging, folder, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
  }
  if (auto swapped = platform::exchange_folders(staging, folder); !swapped) return swapped;
  if (auto removed = platform::remove_tree(staging); !removed)
    log::line("ancienne version non supprimée : " + staging.string() + " : " + removed.error());
  return {};
}

// Installs run one after another (or as many at once as the settings allow): the turn is
// held until the install ends. One the operator took out of the queue ends as cancelled. A
// second run for the same id only gets the error: the events under that id belong to the
// first.
std::expected<InstallQueue::Turn, std::string> take_turn(const std::string& id) {
  auto turn = InstallQueue::shared().wait_turn(id);
  if (!turn && turn.error() == queue_cancelled) send_install_event(id, "cancelled", turn.error());
  return turn;
}

bool is_latin1_space(unsigned char c) { return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0; }

}  // namespace

std::string not_a_zip_preview(const std::string& bytes) {
  std::string_view head(bytes.data(), std::min<size_t>(bytes.size(), preview_bytes));
  size_t b = 0, e = head.size();
  while (b < e && is_latin1_space(static_cast<unsigned char>(head[b]))) ++b;
  while (e > b && is_latin1_space(static_cast<unsigned char>(head[e - 1]))) --e;
  std::string utf8;
  for (size_t i = b; i < e; ++i) {
    auto c = static_cast<unsigned char>(head[i]);
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  if (utf8.size() > 120) {
    size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  return utf8;
}

std::expected<int, std::string> run_with_limit(const std::string& program, const std::vector<std::string>& args,
                                               std::chrono::seconds limit,
                                               const std::optional<std::filesystem::path>& working_dir) {
  auto options = visible_program();
  options.timeout = limit;
  options.working_dir = working_dir;
  auto out = platform::process::run(program, args, options);
  if (!out) return std::unexpected(out.error());
  if (out->timed_out) return std::unexpected(messages::msi_timeout + std::to_string(limit.count()) + "s");
  return out->exit_code;
}

std::expected<void, std::string> download_and_install(const std::string& id, const std::string& url,
                                                      const std::string& filename,
                                                      const std::vector<std::string>& install_args) {
  const auto temp = download_folder();
  if (!temp) return std::unexpected(temp.error());
  if (auto ok = check_plain_name(id, filename); !ok) return ok;
  const auto destination = *temp / filename;
  const bool msi = text::to_lower_unicode(filename).ends_with(".msi");
  auto registration = CancelRegistration::begin(id);
  if (!registration) return std::unexpected(registration.error());
  const auto& cancel = (*registration)->flag();

  const auto turn = take_turn(id);
  if (!turn) return std::unexpected(turn.error());
  send_install_event(id, "downloading");
  // The installer runs from the file the download created in our private folder: nobody
  // else can have written it or put anything else under its name.
  if (auto got = download_file(id, url, destination, !msi, cancel.get()); !got) return got;
  if (cancel->load()) return discard(id, destination);
  send_install_event(id, "installing");

  std::string program = destination.string();
  std::vector<std::string> args;
  if (msi) {
    program = "msiexec";
    args = {"/i", destination.string()};
  }
  args.insert(args.end(), install_args.begin(), install_args.end());

  auto out = platform::process::run(program, args, visible_program());
  if (!out) return fail(id, out.error());
  if (out->exit_code != 0) return fail(id, messages::exit_code + std::to_string(out->exit_code));
  send_install_event(id, "done");
  return {};
}

std::expected<void, std::string> download_zip_and_install_msi(const std::string& id, const std::string& url,
                                                              const std::string& filename, const std::string& msi_path,
                                                              const std::vector<std::string>& install_args) {
  if (auto ok = check_plain_name(id, id); !ok) return ok;
  if (auto ok = check_plain_name(id, filename); !ok) return ok;
  const auto temp = download_folder();
  if (!temp) return std::unexpected(temp.error());
  const auto work = *temp / id;
  const auto unpacked = work / "zip_msi";
  // Registered before the shared work folder is touched: a second run of the same id
  // would empty it under the first.
  auto registration = CancelRegistration::begin(id);
  if (!registration) return std::unexpected(registration.error());
  const auto& cancel = (*registration)->flag();
  remove_quietly(unpacked);
  if (auto made = files::ensure_folder(unpacked); !made) return made;
  const auto archive = work / filename;

  const auto turn = take_turn(id);
  if (!turn) return std::unexpected(turn.error());
  send_install_event(id, "downloading");
  if (auto got = download_file(id, url, archive, false, cancel.get()); !got) return got;
  if (cancel->load()) return discard(id, archive);
  send_install_event(id, "installing", messages::unpacking_msi);

  if (!is_zip_file(archive)) return fail(id, messages::msi_not_a_zip);
  if (auto room = check_room(archive, unpacked); !room) return fail(id, room.error());
  auto code = unpack_zip(archive, unpacked);
  if (!code && code.error().refused) return fail(id, code.error().text);
  if (!code) return std::unexpected(messages::msi_tar_not_started + code.error().text);
  if (*code != 0) return fail(id, messages::msi_tar_failed + std::to_string(*code) + ")");
  if (auto pruned = remove_links_leaving(unpacked); !pruned) return fail(id, pruned.error());

  const auto msi = unpacked / msi_path;
  std::error_code ec;
  if (!fs::exists(msi, ec)) return fail(id, messages::msi_missing + msi_path);
  send_install_event(id, "installing", messages::installing_msi);

  std::vector<std::string> args = {"/i", msi.string()};
  args.insert(args.end(), install_args.begin(), install_args.end());
  auto result = run_with_limit("msiexec", args, msi_limit);

  fs::remove(archive, ec);
  remove_quietly(unpacked);

  if (!result) return fail(id, result.error());
  if (*result != 0 && *result != 3010) return fail(id, messages::msi_exit_code + std::to_string(*result));
  send_install_event(id, "done");
  return {};
}

std::expected<void, std::string> download_and_extract_zip(const ExtractRequest& r) {
  const auto temp = download_folder();
  if (!temp) return std::unexpected(temp.error());
  if (auto ok = check_plain_name(r.id, r.filename); !ok) return ok;
  const auto expanded = env::expand_percent_vars(r.extract_path);
  if (!expanded) return fail(r.id, expanded.error());
  fs::path folder = fs::path(*expanded).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  const auto archive = *temp / r.filename;
  auto registration = CancelRegistration::begin(r.id);
  if (!registration) return std::unexpected(registration.error());
  const auto& cancel = (*registration)->flag();

  if (r.sha256 && !is_sha256_text(*r.sha256)) return fail(r.id, messages::invalid_sha256 + *r.sha256);

  const auto turn = take_turn(r.id);
  if (!turn) return std::unexpected(turn.error());
  // What an install interrupted by a crash left beside the folder goes before the download:
  // the room it takes counts in the check of free space.
  remove_leftover_staging(folder.parent_path());
  send_install_event(r.id, "downloading");
  if (auto got = download_file(r.id, r.url, archive, false, cancel.get()); !got) return got;
  if (cancel->load()) return discard(r.id, archive);
  if (r.sha256) {
    if (auto same = check_sha256(archive, *r.sha256); !same) {
      std::error_code ec;
      fs::remove(archive, ec);
      return fail(r.id, same.error());
    }
  }
  send_install_event(r.id, "installing", messages::unpacking);

  if (!is_zip_file(archive))
    return fail(r.id, messages::not_a_zip + not_a_zip_preview(file_head(archive, preview_bytes)));

  // Unpacked beside the folder it is for and put in its place only once whole: a failure
  // at any point leaves what was installed there, game.json included, as it was.
  if (auto made = files::ensure_folder(folder.parent_path()); !made) return made;
  auto staged = StagingFolder::create(folder);
  if (!staged) return std::unexpected(staged.error());
  const fs::path& staging = staged->path();
  const auto abandon = [&](std::string message) {
    (void)platform::remove_tree(staging);
    return fail(r.id, std::move(message));
  };
  if (auto room = check_room(archive, staging); !room) return abandon(room.error());
  auto code = unpack_zip(archive, staging);
  if (!code && code.error().refused) return abandon(code.error().text);
  if (!code) {
    (void)platform::remove_tree(staging);
    return std::unexpected(messages::tar_not_started + code.error().text);
  }
  if (*code != 0) return abandon(messages::tar_failed + std::to_string(*code) + ")");
  if (auto pruned = remove_links_leaving(staging); !pruned) return abandon(pruned.error());

  std::optional<settings::GameInfo> game;
  if (r.game_version)
    game = settings::GameInfo{r.id, r.game_name.value_or(r.id), *r.game_version, r.game_launch_exe.value_or(""),
                              r.game_cover_url.value_or("")};
  // The game's record travels with its files when they go to the game's own folder.
  const bool record_staged = game && settings::is_valid_game_id(r.id) &&
                             folder.lexically_normal() == (folders::games_folder() / r.id).lexically_normal();
  if (record_staged) {
    if (auto written = files::write_atomic(staging / "game.json", settings::to_json(*game).dump()); !written)
      return abandon(written.error());
  }
  if (auto placed = put_in_place(staging, folder); !placed) return abandon(placed.error());

  if (r.post_install_cmd) {
    fs::path command(*r.post_install_cmd);
    if (!command.is_absolute()) command = folder / command;
    std::vector<std::string> args;
    for (const auto& a : r.post_install_args) args.push_back(a == "%INSTALL_PATH%" ? folder.string() : a);
    auto options = visible_program();
    options.working_dir = folder;
    (void)platform::process::run(command.string(), args, options);
  }

  std::error_code ec;
  fs::remove(archive, ec);

  if (game && !record_staged) {
    auto written = settings::write_game_info(*game);
    if (!written) log::line("écriture game.json échouée pour " + r.id + " : " + written.error());
  }
  send_install_event(r.id, "done");
  return {};
}

}  // namespace quorix::software
