#include "core/env.hpp"
#include "base/text.hpp"
#include "platform/process.hpp"
#include "updater/updater.hpp"

namespace quorix::updater {

namespace {

constexpr std::string_view manifest_path = "/launcher/latest.json";

std::string setting(std::string_view name, const char* build_default) {
  auto value = env::get(name);
  return text::trimmed(value ? *value : build_default);
}

// The program files sit as <root>/bin/<executable>; an executable anywhere else (a build
// folder) has no install root, so that an update never replaces an unrelated folder.
std::filesystem::path default_install_root() {
  auto exe = platform::process::current_executable();
  if (!exe) return {};
  const auto bin = exe->parent_path();
  if (bin.filename() != "bin") return {};
  return bin.parent_path();
}

}  // namespace

Config config_from_settings() {
  Config c;
  std::string host = setting("QUORIX_UPDATE_HOST", QUORIX_DEFAULT_UPDATE_HOST);
  while (host.ends_with('/')) host.pop_back();
  if (!host.empty()) c.endpoint = host + std::string(manifest_path);
  c.public_key = setting("QUORIX_UPDATER_PUBKEY", QUORIX_DEFAULT_UPDATER_PUBKEY);
  auto root = env::get("QUORIX_INSTALL_ROOT");
  c.install_root = root && !root->empty() ? std::filesystem::path(*root) : default_install_root();
  c.running_version = QUORIX_VERSION;
  return c;
}

}  // namespace quorix::updater
