#include "software/download.hpp"

#include "platform/http.hpp"
#include "platform/private_files.hpp"
#include "software/cancellation.hpp"
#include "software/install_events.hpp"
#include "software/install_messages.hpp"

namespace quorix::software {

namespace {

std::expected<void, std::string> report(const std::string& id, std::string message) {
  send_install_event(id, "error", message);
  return std::unexpected(std::move(message));
}

}  // namespace

bool downloads_available() { return true; }

std::expected<void, std::string> download_file(const std::string& id, const std::string& url,
                                               const std::filesystem::path& destination, bool executable,
                                               const std::atomic<bool>* cancel) {
  auto file = platform::NewFile::create(destination.parent_path(), ".download-");
  if (!file) return std::unexpected(file.error());

  platform::http::Request request(url);
  request.cancel = cancel;
  std::uint64_t written = 0;
  auto got = platform::http::get(
      request,
      [&](std::string_view chunk) -> std::optional<std::string> {
        if (auto w = file->write(chunk); !w) return w.error();
        written += chunk.size();
        return std::nullopt;
      },
      [&](std::uint64_t received, std::optional<std::uint64_t> total) {
        send_download_progress(id, received, total.value_or(0));
      });
  if (!got) {
    // Failing before the answer is a failed request; after it, an interrupted body.
    const auto& error = got.error();
    if (error.failure == platform::http::Failure::cancelled) return install_cancelled(id);
    if (error.failure == platform::http::Failure::status || !error.answered) return report(id, error.message);
    return std::unexpected(error.message);
  }
  if (written == 0) return report(id, messages::empty_download);
  return file->keep_as(destination, executable);
}

}  // namespace quorix::software
