#pragma once
// The launcher's self-updater, run by the program entry's update requests on a worker thread.
//
// check() reads the update manifest (layout in manifest.hpp) on the update host and
// offers the package of this platform when its version is newer than the running one.
// download_and_install() streams the package next to the installed program files,
// verifies its minisign signature against the configured public key, and the release that
// the signature's trusted comment names (release.hpp) against the offer, unpacks it into a
// staging folder beside the install root and puts it in the root's place, in the way that
// the system allows while the program runs from there (platform/self_update.hpp). On any
// failure the installed files stay as they were and nothing new is left behind.
//
// The manifest itself is not signed, so nothing in it is trusted that the signature does
// not repeat: only a package signed for the offered version, newer than the running one,
// is installed. Update hosts are reached over https; plain http only on this machine.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::updater {

struct Config {
  std::string endpoint;                // address of the update manifest
  std::string public_key;              // Base64 of a minisign public-key file; empty: updates off
  std::filesystem::path install_root;  // folder holding the program files (bin/, share/…); empty: unknown
  std::string running_version;         // of the installed program: only a newer one is installed
};

// From the settings: QUORIX_UPDATE_HOST + "/launcher/latest.json", QUORIX_UPDATER_PUBKEY and
// QUORIX_INSTALL_ROOT, each falling back to its build-time default (README, "Settings"); the
// running version is this build's.
Config config_from_settings();

struct Offer {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;        // the package of this platform
  std::string signature;  // full text of its .minisig file; empty when the manifest has none
};

using Progress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// nullopt: up to date, or no package for this platform.
std::expected<std::optional<Offer>, std::string> check(const Config& config, std::string_view current_version);

// `progress` is called once per received chunk with the cumulative byte count and the
// announced length when there is one.
std::expected<void, std::string> download_and_install(const Config& config, const Offer& offer,
                                                      const Progress& progress);

// Removes what an earlier install had to leave beside the install root because a running
// program held it (the previous tree on Windows). The desktop launcher runs it once per
// start, on the shared pool, when it adds its update requests (app/update_requests.cpp);
// it waits for an install in progress to end.
void remove_update_leftovers(const Config& config);

// Verifies a minisign signature (text of the .minisig file) of the file against a public
// key given as the Base64 of its .pub file (or as the key line of that file alone), and
// returns the trusted comment that it signs.
std::expected<std::string, std::string> verify_minisign(const std::filesystem::path& file,
                                                        std::string_view signature_file_text,
                                                        std::string_view public_key_b64);

}  // namespace quorix::updater
