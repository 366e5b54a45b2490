/*
 * Fetches the update manifest and says whether it offers a newer package for this platform.
 * Configuration, key and address are all checked before any network access, so a bad setup fails
 * without fetching anything. Being up to date and a newer release with no package for this
 * platform both give nullopt rather than an error.
 */
#include "base/log.hpp"
#include "platform/self_update.hpp"
#include "updater/address.hpp"
#include "updater/http.hpp"
#include "updater/manifest.hpp"
#include "updater/messages.hpp"
#include "updater/minisign.hpp"
#include "updater/updater.hpp"

namespace quorix::updater {

namespace {
// 1 MiB cap, passed to get_text, beyond which the manifest download is abandoned.
constexpr std::size_t max_manifest_bytes = 1024 * 1024;
}

std::expected<std::optional<Offer>, std::string> check(const Config& config, std::string_view current_version) {
  if (config.endpoint.empty() || config.public_key.empty()) return std::unexpected(messages::not_configured);
  // A wrong key would refuse every download: say so before offering one.
  if (auto key = minisign::parse_public_key(config.public_key); !key) return std::unexpected(key.error());
  if (!is_allowed_address(config.endpoint))
    return std::unexpected(std::string(messages::insecure_address) + config.endpoint);

  auto text = http::get_text(config.endpoint, max_manifest_bytes);
  if (!text) return std::unexpected(text.error());
  const std::string platform = platform::update_package_platform();
  // The platform name picks which entry of "packages" becomes the offer.
  auto manifest = parse_manifest(*text, platform);
  if (!manifest) return std::unexpected(manifest.error());

  auto order = compare_versions(manifest->version, current_version);
  if (!order) return std::unexpected(messages::unreadable_version + manifest->version);
  // An equal or older manifest version is not an error, just no offer.
  if (*order != std::strong_ordering::greater) return std::nullopt;
  // A newer release without a package for this platform is only logged, so the caller sees no
  // offer.
  if (!manifest->package) {
    log::line("update " + manifest->version + " has no package for " + platform);
    return std::nullopt;
  }
  return manifest->package;
}

}  // namespace quorix::updater
