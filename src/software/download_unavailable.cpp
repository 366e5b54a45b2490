// Downloads in a build made without an HTTP client (QUORIX_DOWNLOADS=OFF): the
// download commands are not registered; a direct call fails with this message.
#include "software/download.hpp"
#include "software/install_events.hpp"

namespace quorix::software {

bool downloads_available() { return false; }

std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const std::filesystem::path&, bool, const std::atomic<bool>*) {
  const std::string message = "Telechargement impossible: cette version est construite sans client HTTP (" + url + ")";
  send_install_event(id, "error", message);
  return std::unexpected(message);
}

}  // namespace quorix::software
