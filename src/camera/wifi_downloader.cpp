/*
 * Runs the Wi-Fi downloader on one detached thread governed by two atomic flags: start claims
 * running_flag and launches main_loop, stop sets stop_flag, and main_loop clears running_flag as
 * it ends. main_loop cycles through discovery (find_camera), a polling session on the accepted
 * camera, and waits that a stop cuts short. Each stage checks usb_session_active first and yields
 * to a USB camera. Hooks under hooks_mutex can replace the USB check and the save folder.
 */
#include "camera/wifi_downloader.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "camera/ccapi_client.hpp"
#include "camera/ccapi_json.hpp"
#include "camera/watcher_save_folder.hpp"
#include "camera/watcher_session.hpp"
#include "camera/wifi_discovery.hpp"
#include "camera/wifi_messages.hpp"
#include "camera/wifi_status.hpp"
#include "platform/services.hpp"

namespace quorix::camera::wifi {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds usb_check_every{2000};
constexpr milliseconds after_empty_window{5000};
constexpr milliseconds after_session{2000};
constexpr milliseconds after_failed_poll{2000};
constexpr milliseconds stop_check_every{50};
// Consecutive failed polls allowed before the session is left; a successful poll resets the count.
constexpr int failed_polls_allowed = 3;

std::atomic<bool> running_flag{false};
// Passed by address to ccapi::probe and ccapi::Camera as well as read here.
std::atomic<bool> stop_flag{false};

std::mutex hooks_mutex;
Hooks hooks;

// The hook is copied under the lock and called outside it, so a slow hook never holds hooks_mutex
// and set_hooks can run meanwhile.
bool usb_session_active() {
  std::function<bool()> hook;
  {
    std::lock_guard lock(hooks_mutex);
    hook = hooks.usb_session_active;
  }
  return hook ? hook() : camera::usb_session_active();
}

std::string save_folder() {
  std::function<std::string()> hook;
  {
    std::lock_guard lock(hooks_mutex);
    hook = hooks.save_folder;
  }
  return hook ? hook() : camera::save_folder_or_default();
}

bool stopping() { return stop_flag.load(); }

// Waits the period in short steps; false when a stop was asked meanwhile.
bool wait(milliseconds period) {
  // Sleeps at most stop_check_every per step, e.g. 2000 ms is about 40 steps of 50 ms, so a stop
  // is noticed within about 50 ms.
  const auto end = std::chrono::steady_clock::now() + period;
  while (!stopping()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<milliseconds>(stop_check_every, std::chrono::duration_cast<milliseconds>(end - now)));
  }
  return false;
}

void set_status(std::string status, std::optional<std::string> model = {}, std::optional<std::string> ip = {},
                std::optional<std::string> error = {}) {
  // Each write replaces the whole record, so values not passed become empty; "discovering" drops
  // the model and ip.
  write_status(Status{std::move(status), std::move(model), std::move(ip), std::move(error), running_flag.load()});
}

struct Accepted {
  Candidate candidate;
  ccapi::Offer offer;
};

std::optional<Accepted> find_camera() {
  set_status("discovering");
  // discover runs its whole window first; candidates are then probed in discovery order and the
  // first that gives an offer is kept.
  for (auto& candidate : discover([] { return stopping(); })) {
    if (stopping() || usb_session_active()) break;
    if (auto offer = ccapi::probe(candidate.ip, candidate.port, &stop_flag)) return Accepted{candidate, *offer};
  }
  return std::nullopt;
}

// The pictures one poll announced. A stop or a USB camera is looked at before each, so a
// long list of addresses that never answer holds nothing up; the failures of the poll make
// one error event, with the first failure's text and how many there were.
void save_pictures(const ccapi::Camera& camera, const std::vector<std::string>& entries,
                   const std::filesystem::path& folder) {
  std::size_t failures = 0;
  std::string first_failure;
  for (const auto& entry : entries) {
    if (stopping() || usb_session_active()) break;
    auto saved = ccapi::download(camera, entry, folder);
    if (!saved) {
      // Post-increment: only the first failure's text is kept, while the count covers every
      // failure.
      if (failures++ == 0) first_failure = saved.error();
      continue;
    }
    emit_event("photo", {{"filename", saved->filename}, {"path", saved->path.string()}, {"size", saved->size}});
  }
  if (failures) emit_event("error", {{"message", first_failure}, {"count", failures}});
}

void polling_session(const ccapi::Camera& camera) {
  const std::filesystem::path folder(save_folder());
  int failures = 0;
  while (!stopping()) {
    if (usb_session_active()) {
      emit_event("camera_disconnected", {{"reason", "usb_priority"}});
      return;
    }
    const auto added = ccapi::poll(camera);
    if (!added) {
      // Three failures in a row, with a 2 s wait after each of the first two, end the session with
      // reason "timeout"; a stop during a wait ends it without an event.
      if (++failures >= failed_polls_allowed) {
        set_status("discovering");
        emit_event("camera_disconnected", {{"reason", "timeout"}});
        return;
      }
      if (!wait(after_failed_poll)) return;
      continue;
    }
    failures = 0;
    // No wait follows a successful poll; the next poll starts as soon as the pictures are saved.
    save_pictures(camera, *added, folder);
  }
}

void connect_and_poll(const Accepted& found) {
  emit_event("wifi_discovered", {{"ip", found.candidate.ip},
                                 {"port", found.candidate.port},
                                 {"model", found.candidate.model},
                                 {"versions", found.offer.versions}});
  const ccapi::Camera camera{found.candidate.ip, found.candidate.port, ccapi::choose_version(found.offer.versions),
                             found.offer.polling_version, &stop_flag};
  // The status and the connected event fall back to "Canon"; the wifi_discovered event above still
  // carries the empty model.
  const std::string model = found.candidate.model.empty() ? "Canon" : found.candidate.model;
  set_status("connected", model, camera.ip);
  emit_event("camera_connected",
             {{"description", model}, {"port_name", "WiFi " + camera.ip}, {"device_sub_type", nullptr}});
  polling_session(camera);
}

void main_loop() {
  platform::services::name_this_thread("quorix-wifi");
  while (!stopping()) {
    if (usb_session_active()) {
      set_status("suspended_by_usb");
      wait(usb_check_every);
      continue;
    }
    const auto found = find_camera();
    if (!found) {
      wait(after_empty_window);
      continue;
    }
    connect_and_poll(*found);
    // Pauses after every session end before searching again; after a stop, wait returns at once.
    wait(after_session);
  }
  // Reached only after a stop. running_flag is cleared last, so start() cannot launch a second
  // loop until this one has written its final status and event.
  set_status("idle");
  emit_event("stopped");
  running_flag = false;
}

}  // namespace

void set_hooks(Hooks h) {
  std::lock_guard lock(hooks_mutex);
  // Only non-empty members replace, so a hook once set cannot be reset to its default through this
  // call.
  if (h.usb_session_active) hooks.usb_session_active = std::move(h.usb_session_active);
  if (h.save_folder) hooks.save_folder = std::move(h.save_folder);
}

void start() {
  // exchange lets only one caller through: a call while running, or before the old thread clears
  // the flag, does nothing.
  if (running_flag.exchange(true)) return;
  // Cleared only after running_flag is claimed, so a stop() issued before start() is forgotten.
  stop_flag = false;
  set_status("discovering");
  try {
    std::thread(main_loop).detach();
  } catch (const std::system_error& e) {
    // Releases the flag when no thread could be created, so a later start can try again.
    running_flag = false;
    set_status("error", {}, {}, messages::no_thread + std::string(e.what()));
  }
}

void stop() { stop_flag = true; }

bool running() { return running_flag.load(); }

ordered_json status() { return status_json(running_flag.load()); }

}  // namespace quorix::camera::wifi
