#pragma once
// The camera's HTTP interface: the version probe, the long poll for events, and picture
// downloads. Every request goes to the camera's own address, with no redirect, and every
// body and wait is bounded; a set cancel flag ends any of them within about a second.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorix::camera::ccapi {

inline constexpr std::size_t max_probe_bytes = 64 * 1024;
inline constexpr std::size_t max_poll_bytes = 1024 * 1024;
inline constexpr std::uint64_t max_picture_bytes = 4ull << 30;

struct Camera {
  std::string ip;
  std::uint16_t port = 0;
  std::string version;          // the greatest the camera offers: "ver100", …
  std::string polling_version;  // the one whose listing serves event/polling
  const std::atomic<bool>* cancel = nullptr;
};

// "http://<ip>:<port>"
std::string origin(const std::string& ip, std::uint16_t port);

struct Offer {
  std::vector<std::string> versions;  // the member names of the answer, in order
  std::string polling_version;
};
// The camera's answer to `/ccapi` (or `/ccapi/` where that one gives 404), 3 s each;
// nothing for any failure, an answer that is not a JSON object, or a camera that lists
// no event polling under any version.
std::optional<Offer> probe(const std::string& ip, std::uint16_t port, const std::atomic<bool>* cancel);

// One long poll (35 s): the `addedcontents` entries; nothing when the poll failed. A 503
// (a poll already outstanding, perhaps one of ours the connection lost) resets the polling
// resource with a DELETE and polls once more.
std::optional<std::vector<std::string>> poll(const Camera& camera);

// The address an `addedcontents` entry names: a full address on the camera's own origin
// as is, a path (as from ver120 on) on that origin; nothing for anything else.
std::optional<std::string> content_url(const Camera& camera, const std::string& entry);

struct Saved {
  std::string filename;
  std::filesystem::path path;
  std::uint64_t size = 0;
};

// Downloads the picture an entry names (120 s, 10 s without a byte) into the folder:
// written under a temporary name created
// exclusively there, then given its name, or the first free numbered one; an existing file
// is never replaced. The error texts of wifi_messages.hpp.
std::expected<Saved, std::string> download(const Camera& camera, const std::string& entry,
                                           const std::filesystem::path& folder);

}  // namespace quorix::camera::ccapi
