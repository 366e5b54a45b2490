#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// Downloads the URL to the destination file, streaming the body to disk chunk by chunk
// and sending one download_progress per chunk. Failures of the request, an HTTP status
// outside 2xx and an empty download also send install_event "error".
std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const std::filesystem::path& destination);

// False in a build made without an HTTP client: the download commands are then not offered.
bool downloads_available();

// The standard reason phrase of an HTTP status code, empty when it has none.
std::string reason_phrase(long status);

}  // namespace quorix::software
