#pragma once
// The update manifest served at <update host>/launcher/latest.json:
//
//   {
//     "version": "1.2.0",                      dotted numbers, optional "-pre.release" suffix
//     "notes": "Corrections…",                 release notes shown to the operator
//     "date": "2025-03-01T10:00:00Z",          publication date (text, optional)
//     "packages": {
//       "linux-x86_64":   { "url": "https://…/quorix-launcher-1.2.0-linux-x86_64.tar.gz",
//                           "signature": "untrusted comment: …\n<base64>\ntrusted comment: …\n<base64>\n" },
//       "windows-x86_64": { … }                 reserved for the Windows build
//     }
//   }
//
// `signature` is the whole text of the package's minisign .minisig file. A package is a
// .tar.gz of the program files tree as installed: bin/…, share/quorix/ui/….
#include <compare>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "updater/updater.hpp"

namespace quorix::updater {

struct Manifest {
  std::string version;
  std::string notes;
  std::string date;
  std::optional<Offer> package;  // this platform's entry, with the fields above filled in
};

// Reads the manifest text, picking the entry of `platform` from `packages`.
std::expected<Manifest, std::string> parse_manifest(std::string_view text, std::string_view platform);

// Orders versions of the form [v]N(.N)*[-pre.release][+build]: numbers compare as numbers
// (1.10.0 > 1.9.2), missing trailing parts count as 0, a pre-release sorts before its release,
// build metadata is ignored. nullopt when either text is not such a version.
std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b);

}  // namespace quorix::updater
