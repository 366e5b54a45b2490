#include "software/install.hpp"

#include <fstream>

#include "core/env.hpp"
#include "core/files.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "platform/archive.hpp"
#include "platform/process.hpp"
#include "settings/games.hpp"
#include "software/download.hpp"
#include "software/install_events.hpp"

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
  return fail(id, "Nom de fichier invalide : " + name);
}

platform::process::Options visible_program() {
  platform::process::Options options;
  options.no_window = false;
  return options;
}

std::expected<int, std::string> extract(const fs::path& archive, const fs::path& folder) {
  auto out = platform::process::run(platform::archive_tool(), {"-xf", archive.string(), "-C", folder.string()},
                                    visible_program());
  if (!out) return std::unexpected(out.error());
  return out->exit_code;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

bool is_latin1_space(unsigned char c) { return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0; }

}  // namespace

fs::path install_temp_folder() {
  std::error_code ec;
  auto tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / "quorix_install";
}

bool is_zip_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4];
  if (!in.read(head, 4)) return false;
  return head[0] == 0x50 && head[1] == 0x4B && head[2] == 0x03 && head[3] == 0x04;
}

std::string not_a_zip_preview(const std::string& bytes) {
  std::string_view head(bytes.data(), std::min<size_t>(bytes.size(), 200));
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
                                               std::chrono::seconds limit) {
  auto options = visible_program();
  options.timeout = limit;
  auto out = platform::process::run(program, args, options);
  if (!out) return std::unexpected(out.error());
  if (out->timed_out) return std::unexpected("timeout apres " + std::to_string(limit.count()) + "s");
  return out->exit_code;
}

std::expected<void, std::string> download_and_install(const std::string& id, const std::string& url,
                                                      const std::string& filename,
                                                      const std::vector<std::string>& install_args) {
  const auto temp = install_temp_folder();
  if (auto made = files::ensure_folder(temp); !made) return made;
  if (auto ok = check_plain_name(id, filename); !ok) return ok;
  const auto destination = temp / filename;

  send_install_event(id, "downloading");
  if (auto got = download_file(id, url, destination); !got) return got;
  send_install_event(id, "installing");

  std::string program;
  std::vector<std::string> args;
  if (text::to_lower_unicode(filename).ends_with(".msi")) {
    program = "msiexec";
    args = {"/i", destination.string()};
  } else {
    program = destination.string();
    std::error_code ec;
    fs::permissions(destination, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  }
  args.insert(args.end(), install_args.begin(), install_args.end());

  auto out = platform::process::run(program, args, visible_program());
  if (!out) return fail(id, out.error());
  if (out->exit_code != 0) return fail(id, "Code de sortie : " + std::to_string(out->exit_code));
  send_install_event(id, "done");
  return {};
}

std::expected<void, std::string> download_zip_and_install_msi(const std::string& id, const std::string& url,
                                                              const std::string& filename,
                                                              const std::string& msi_path,
                                                              const std::vector<std::string>& install_args) {
  if (auto ok = check_plain_name(id, id); !ok) return ok;
  if (auto ok = check_plain_name(id, filename); !ok) return ok;
  const auto work = install_temp_folder() / id;
  const auto unpacked = work / "zip_msi";
  remove_quietly(unpacked);
  if (auto made = files::ensure_folder(unpacked); !made) return made;
  const auto archive = work / filename;

  send_install_event(id, "downloading");
  if (auto got = download_file(id, url, archive); !got) return got;
  send_install_event(id, "installing", "Extraction en cours...");

  if (!is_zip_file(archive)) return fail(id, "Le fichier telecharge n'est pas un ZIP valide");
  auto code = extract(archive, unpacked);
  if (!code) return std::unexpected("Erreur extraction ZIP : " + code.error());
  if (*code != 0) return fail(id, "Echec de l'extraction ZIP (code " + std::to_string(*code) + ")");

  const auto msi = unpacked / msi_path;
  std::error_code ec;
  if (!fs::exists(msi, ec)) return fail(id, "MSI introuvable dans le ZIP : " + msi_path);
  send_install_event(id, "installing", "Installation en cours...");

  std::vector<std::string> args = {"/i", msi.string()};
  args.insert(args.end(), install_args.begin(), install_args.end());
  auto result = run_with_limit("msiexec", args, msi_limit);

  fs::remove(archive, ec);
  remove_quietly(unpacked);

  if (!result) return fail(id, result.error());
  if (*result != 0 && *result != 3010) return fail(id, "Code de sortie MSI : " + std::to_string(*result));
  send_install_event(id, "done");
  return {};
}

std::expected<void, std::string> download_and_extract_zip(const ExtractRequest& r) {
  const auto temp = install_temp_folder();
  if (auto made = files::ensure_folder(temp); !made) return made;
  if (auto ok = check_plain_name(r.id, r.filename); !ok) return ok;
  const auto expanded = env::expand_percent_vars(r.extract_path);
  if (!expanded) return fail(r.id, expanded.error());
  const fs::path folder = *expanded;
  const auto archive = temp / r.filename;

  send_install_event(r.id, "downloading");
  if (auto got = download_file(r.id, r.url, archive); !got) return got;
  send_install_event(r.id, "installing", "Extraction en cours…");

  if (auto made = files::ensure_folder(folder); !made) return made;

  if (!is_zip_file(archive)) {
    auto bytes = files::read(archive).value_or("");
    return fail(r.id, "Le fichier téléchargé n'est pas un ZIP valide. Début du fichier : " + not_a_zip_preview(bytes));
  }
  auto code = extract(archive, folder);
  if (!code) return std::unexpected("Erreur lacement tar : " + code.error());
  if (*code != 0) return fail(r.id, "Échec de l'extraction (code " + std::to_string(*code) + ")");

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

  if (r.game_version) {
    auto written = settings::write_game_info(r.id, r.game_name.value_or(r.id), *r.game_version,
                                             r.game_launch_exe.value_or(""), r.game_cover_url.value_or(""));
    if (!written) log::line("écriture game.json échouée pour " + r.id + " : " + written.error());
  }
  send_install_event(r.id, "done");
  return {};
}

}  // namespace quorix::software
