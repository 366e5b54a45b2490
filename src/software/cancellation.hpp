#pragma once
// Installs that can be cancelled register a flag under their id while they run.
#include <atomic>
#include <expected>
#include <memory>
#include <string>

namespace quorix::software {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Registers the id with a fresh flag; the registration ends when the guard goes.
class CancelRegistration {
 public:
  explicit CancelRegistration(std::string id);
  ~CancelRegistration();
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  const CancelFlag& flag() const { return flag_; }

  // Registers an install, refusing an id whose install still runs: a second run would
  // download into the same files and report under the same id.
  static std::expected<std::unique_ptr<CancelRegistration>, std::string> begin(const std::string& id);

 private:
  struct Locked {};
  CancelRegistration(std::string id, Locked);
  std::string id_;
  CancelFlag flag_;
};

// Sets the flag of a running install; an error for an id that is not registered.
std::expected<void, std::string> cancel_install(const std::string& id);

// Ends a cancelled install: sends install_event "cancelled" and gives the error "cancelled".
std::unexpected<std::string> install_cancelled(const std::string& id);

}  // namespace quorix::software
