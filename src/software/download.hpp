#pragma once
#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::software {

// Downloads the URL to the destination file, streaming the body to disk chunk by chunk
// and sending one download_progress per chunk. The body goes to a partial file of ours beside
// the destination, renamed to it only once complete: an interrupted download leaves nothing
// under the destination's name, and a later download of the same address resumes it. An executable download may be run
// by its owner alone. Failures of the request, an HTTP status outside 2xx and an empty download also send install_event
// "error". With a cancel flag, setting it ends the transfer within about a second: install_event "cancelled" and the
// error "cancelled".
std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const std::filesystem::path& destination, bool executable = false,
                                               const std::atomic<bool>* cancel = nullptr);

// False in a build made without an HTTP client: the download commands are then not offered.
bool downloads_available();

}  // namespace quorix::software
