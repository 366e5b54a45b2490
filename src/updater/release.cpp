/*
 * Checks an offered update against what its signature vouches for. check_signed_release splits the
 * signed trusted comment into product, version and platform, and requires the version to equal the
 * offer and the platform to match this build. check_newer requires the offered version to compare
 * greater than the running one. Each returns an empty expected on success, or the message of the
 * first rule that fails.
 */
#include "updater/release.hpp"

#include "platform/self_update.hpp"
#include "updater/manifest.hpp"
#include "updater/messages.hpp"

namespace quorix::updater {

namespace {
constexpr std::string_view product = "quorix-launcher ";
}

std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view offered_version) {
  if (!trusted_comment.starts_with(product)) return std::unexpected(messages::release_not_named);
  trusted_comment.remove_prefix(product.size());
  const auto space = trusted_comment.find(' ');
  // For "quorix-launcher 1.2.0 linux-x86_64", space is 5, version is "1.2.0" and platform is
  // "linux-x86_64". A comment with no space after the version, or with an empty version, is
  // refused.
  if (space == std::string_view::npos || space == 0) return std::unexpected(messages::release_not_named);
  const auto version = trusted_comment.substr(0, space);
  const auto platform = trusted_comment.substr(space + 1);
  // The comparison is textual, so "1.2" and "1.2.0" do not match here even if they name the same
  // release.
  if (version != offered_version)
    return std::unexpected(std::string(messages::release_mismatch) + std::string(version) + " ≠ " +
                           std::string(offered_version));
  if (platform != platform::update_package_platform())
    return std::unexpected(messages::other_platform + std::string(platform));
  return {};
}

std::expected<void, std::string> check_newer(std::string_view offered_version, std::string_view running_version) {
  auto order = compare_versions(offered_version, running_version);
  if (!order) return std::unexpected(messages::unreadable_version + std::string(offered_version));
  // An equal version is refused as well as an older one, so the running release itself is never
  // reinstalled.
  if (*order != std::strong_ordering::greater)
    return std::unexpected(std::string(messages::not_newer) + std::string(offered_version) + " ≤ " +
                           std::string(running_version));
  return {};
}

}  // namespace quorix::updater
