#pragma once
// The camera's HTTP interface: the version probe, the long poll for events, and picture
// downloads. Every request goes to the camera's own address, with no redirect, and every
// body and wait is bounded.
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
  std::string version;  // "ver100", …
};

// "http://<ip>:<port>"
std::string origin(const std::string& ip, std::uint16_t port);

// The member names of the camera's `/ccapi/` answer; nothing for any failure or an answer
// that is not a JSON object (3 s).
std::optional<std::vector<std::string>> probe(const std::string& ip, std::uint16_t port);

// One long poll (35 s): the `addedcontents` entries; nothing when the poll failed.
std::optional<std::vector<std::string>> poll(const Camera& camera);

struct Saved {
  std::string filename;
  std::filesystem::path path;
  std::uint64_t size = 0;
};

// Downloads one picture (120 s) into the folder: written under a temporary name created
// exclusively there, then given its name, or the first free numbered one; an existing file
// is never replaced. The error texts of wifi_messages.hpp.
std::expected<Saved, std::string> download(const Camera& camera, const std::string& url,
                                           const std::filesystem::path& folder);

}  // namespace quorix::camera::ccapi
