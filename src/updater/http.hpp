#pragma once
// The updater's two HTTP GETs: the manifest into memory, the package onto disk.
#include <cstddef>
#include <expected>
#include <string>

#include "updater/updater.hpp"

namespace quorix::updater::http {

// The body of a 2xx answer, at most `max_bytes` long.
std::expected<std::string, std::string> get_text(const std::string& url, std::size_t max_bytes);

// Streams the body of a 2xx answer into the open file descriptor, reporting each chunk.
std::expected<void, std::string> download(const std::string& url, int fd, const Progress& progress);

}  // namespace quorix::updater::http
