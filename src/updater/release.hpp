#pragma once
// What a package's signature says of it. Each package is signed with the trusted comment
//   "quorix-launcher <version> <platform>"            e.g. "quorix-launcher 1.2.0 linux-x86_64"
// (the dev server's tools/dev-server/src/updates.js signs the same way), so that a package
// signed for one release cannot be offered, under an unsigned manifest, as another.
#include <expected>
#include <string>
#include <string_view>

namespace quorix::updater {

// The trusted comment must name `offered_version` exactly, and this build's platform.
std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view offered_version);

// The offered version must be newer than the running one.
std::expected<void, std::string> check_newer(std::string_view offered_version, std::string_view running_version);

}  // namespace quorix::updater
