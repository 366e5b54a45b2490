#include "software/cancellation.hpp"

#include <map>
#include <mutex>

namespace quorix::software {

namespace {
std::mutex registry_mutex;
std::map<std::string, CancelFlag>& registry() {
  static auto* map = new std::map<std::string, CancelFlag>;
  return *map;
}
}  // namespace

CancelRegistration::CancelRegistration(std::string id)
    : id_(std::move(id)), flag_(std::make_shared<std::atomic<bool>>(false)) {
  std::lock_guard lock(registry_mutex);
  registry()[id_] = flag_;
}

CancelRegistration::~CancelRegistration() {
  std::lock_guard lock(registry_mutex);
  auto it = registry().find(id_);
  if (it != registry().end() && it->second == flag_) registry().erase(it);
}

std::expected<void, std::string> cancel_install(const std::string& id) {
  std::lock_guard lock(registry_mutex);
  auto it = registry().find(id);
  if (it == registry().end()) return std::unexpected("Aucune installation en cours pour " + id);
  it->second->store(true);
  return {};
}

}  // namespace quorix::software
