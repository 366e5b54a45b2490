/*
 * Keeps one window host behind a mutex. find_window copies the shared pointer under the lock and
 * calls find outside it, so a host replaced meanwhile stays alive for that call.
 */
#include <mutex>

#include "platform/app_window.hpp"

namespace quorix::platform {

namespace {
std::mutex host_mutex;
std::shared_ptr<WindowHost>& host_slot() {
  static std::shared_ptr<WindowHost> host;
  return host;
}
}  // namespace

void set_window_host(std::shared_ptr<WindowHost> host) {
  std::lock_guard lock(host_mutex);
  host_slot() = std::move(host);
}

std::shared_ptr<Window> find_window(std::string_view label) {
  std::shared_ptr<WindowHost> host;
  {
    std::lock_guard lock(host_mutex);
    host = host_slot();
  }
  return host ? host->find(label) : nullptr;
}

}  // namespace quorix::platform
