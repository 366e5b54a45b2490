/*
 * Holds the single installed opener behind a mutex; open_live_settings copies it under the lock
 * and calls the copy after releasing it, so an opener that blocks never holds up a new
 * installation.
 */
#include "steamvr/live_settings.hpp"

#include <mutex>
#include <utility>

namespace quorix::steamvr {

namespace {

std::mutex opener_mutex;

LiveSettingsOpener& installed_opener() {
  // A function-local static, built on first use; it stays empty until set_live_settings_opener
  // runs, and an empty opener makes open_live_settings return null.
  static LiveSettingsOpener opener;
  return opener;
}

}  // namespace

void set_live_settings_opener(LiveSettingsOpener opener) {
  std::lock_guard lock(opener_mutex);
  installed_opener() = std::move(opener);
}

std::unique_ptr<LiveSettings> open_live_settings() {
  LiveSettingsOpener opener;
  {
    std::lock_guard lock(opener_mutex);
    opener = installed_opener();
  }
  return opener ? opener() : nullptr;
}

}  // namespace quorix::steamvr
