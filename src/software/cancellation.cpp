/*
 * Keeps a process-wide map from install id to a shared cancel flag, guarded by registry_mutex. A
 * registration adds its id with a fresh false flag, and cancel_install sets that flag under the
 * same lock. The running install reads the flag through flag(). begin() checks and inserts under
 * one lock, so two installs of the same id cannot both register.
 */
#include "software/cancellation.hpp"

#include <map>
#include <mutex>

#include "software/install_events.hpp"
#include "software/install_messages.hpp"

namespace quorix::software {

namespace {
std::mutex registry_mutex;
std::map<std::string, CancelFlag>& registry() {
  // The map is never destroyed, so a registration that ends during process exit still finds it.
  static auto* map = new std::map<std::string, CancelFlag>;
  return *map;
}
}  // namespace

CancelRegistration::CancelRegistration(std::string id)
    : id_(std::move(id)), flag_(std::make_shared<std::atomic<bool>>(false)) {
  std::lock_guard lock(registry_mutex);
  registry()[id_] = flag_;
}

CancelRegistration::CancelRegistration(std::string id, Locked)
    : id_(std::move(id)), flag_(std::make_shared<std::atomic<bool>>(false)) {
  // No lock is taken here because the Locked tag means the caller, begin(), already holds
  // registry_mutex.
  registry()[id_] = flag_;
}

CancelRegistration::~CancelRegistration() {
  std::lock_guard lock(registry_mutex);
  auto it = registry().find(id_);
  // The entry is erased only if it still holds this registration's flag. The public constructor
  // overwrites an existing id, and the replaced registration must not remove the newer entry.
  if (it != registry().end() && it->second == flag_) registry().erase(it);
}

std::expected<std::unique_ptr<CancelRegistration>, std::string> CancelRegistration::begin(const std::string& id) {
  std::lock_guard lock(registry_mutex);
  if (registry().contains(id)) return std::unexpected(messages::already_installing + id);
  return std::unique_ptr<CancelRegistration>(new CancelRegistration(id, Locked{}));
}

std::expected<void, std::string> cancel_install(const std::string& id) {
  std::lock_guard lock(registry_mutex);
  auto it = registry().find(id);
  if (it == registry().end()) return std::unexpected(messages::nothing_to_cancel + id);
  it->second->store(true);
  return {};
}

std::unexpected<std::string> install_cancelled(const std::string& id) {
  send_install_event(id, "cancelled", messages::install_cancelled);
  return std::unexpected<std::string>(messages::cancelled);
}

}  // namespace quorix::software
