/*
 * Runs the USB camera watcher as one named background service. start_watcher claims the running
 * flag, writes a "starting" record, sets the download folder, then resets and starts the service.
 * The service thread loads the SDK, enters the message apartment, initializes the SDK, and loops
 * over turns until stopped. A turn either waits about two seconds for a camera or opens a session
 * on the first one, sets it to save to the host and pumps SDK events until it goes. Each step is
 * sent through emit_camera_event; the thread sends "stopped" and then clears the flag as its last
 * steps.
 */
#include "camera/watcher.hpp"

#include <chrono>
#include <thread>

#include "base/text.hpp"
#include "camera/edsdk.hpp"
#include "camera/watcher_messages.hpp"
#include "camera/watcher_save_folder.hpp"
#include "camera/watcher_session.hpp"
#include "camera/watcher_status.hpp"
#include "platform/message_thread.hpp"
#include "platform/services.hpp"

namespace quorix::camera {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::services::pause;

// An empty poll waits 20 × 100ms, up to 2s, and ends early as soon as pause returns false.
constexpr int empty_poll_waits = 20;
constexpr auto empty_poll_wait = 100ms;
constexpr auto pause_after_session = 500ms;
constexpr auto save_to_retry_after = 250ms;
constexpr auto presence_check_every = 1s;
constexpr auto event_wait = 100ms;
// How long a start waits for the thread of a watcher that has just ended to be gone.
constexpr auto previous_run_end = 2s;

void emit(const char* event) { emit_camera_event({{"event", event}}); }

void emit_error(const std::string& message) { emit_camera_event({{"event", "error"}, {"message", message}}); }

std::unexpected<std::string> sdk_failure(const char* call, edsdk::Error code) {
  return std::unexpected(std::string(call) + ": 0x" + edsdk::hex_code(code));
}

// A fixed-size text field of the SDK, cut at its first zero byte.
std::string field_text(const char (&field)[edsdk::text_field]) {
  // The length is capped at text_field, so a field with no zero byte is read whole and never past
  // its end.
  std::size_t length = 0;
  while (length < edsdk::text_field && field[length] != '\0') ++length;
  return text::utf8_lossy(std::string_view(field, length));
}

// A failed list or count counts as no camera, and any list obtained is released in both cases.
bool camera_present(const edsdk::Functions& sdk) {
  edsdk::Ref list = nullptr;
  if (sdk.GetCameraList(&list) != 0) return false;
  std::int32_t count = 0;
  const bool counted = sdk.GetChildCount(list, &count) == 0;
  if (list) sdk.Release(list);
  return counted && count > 0;
}

std::expected<void, std::string> configure(const edsdk::Functions& sdk, edsdk::Ref camera) {
  const std::uint32_t host = edsdk::save_to_host;
  auto save_to = [&] { return sdk.SetPropertyData(camera, edsdk::property_save_to, 0, sizeof host, &host); };
  // One retry after 250ms; a second failure ends the turn with the retry's own code.
  if (save_to() != 0) {
    std::this_thread::sleep_for(save_to_retry_after);
    if (auto code = save_to()) return std::unexpected(messages::save_to_host_failed + edsdk::hex_code(code));
  }
  const bool locked = sdk.SendStatusCommand(camera, edsdk::command_ui_lock, 0) == 0;
  const auto capacity = sdk.SetCapacity(camera, edsdk::Capacity{0x7FFFFFFF, 4096, 1});
  // The unlock is sent only when the lock took, and before a capacity failure is returned, so this
  // function never leaves the camera's UI locked.
  if (locked) sdk.SendStatusCommand(camera, edsdk::command_ui_unlock, 0);
  if (capacity) return sdk_failure("EdsSetCapacity", capacity);
  return {};
}

void run_session(std::stop_token stop, const edsdk::Functions& sdk, edsdk::Ref camera) {
  // The context is opened before the handlers are set, so any callback from this point on finds
  // the calls, the stop token and the folder.
  open_session_context(sdk, stop);
  sdk.SetObjectEventHandler(camera, edsdk::object_event_all, object_event_handler, nullptr);
  sdk.SetCameraStateEventHandler(camera, edsdk::state_event_all, state_event_handler, nullptr);
  auto last_check = Clock::now();
  while (true) {
    // GetEvent dispatches pending SDK events, and the handlers run on this thread, inside this
    // call.
    sdk.GetEvent();
    if (session_disconnected()) break;
    // Presence is polled at most once a second, so a camera that vanishes without a shutdown event
    // still ends the session.
    if (Clock::now() - last_check >= presence_check_every) {
      last_check = Clock::now();
      if (!camera_present(sdk)) {
        mark_session_disconnected();
        emit("camera_disconnected");
        break;
      }
    }
    platform::message_thread::pump(stop, event_wait);
    if (stop.stop_requested()) break;
  }
  // The handlers are detached before the session closes and the camera is released; the context is
  // cleared only after that.
  sdk.SetObjectEventHandler(camera, edsdk::object_event_all, nullptr, nullptr);
  sdk.SetCameraStateEventHandler(camera, edsdk::state_event_all, nullptr, nullptr);
  sdk.CloseSession(camera);
  sdk.Release(camera);
  close_session_context();
  emit("camera_session_ended");
  // The 500ms pause keeps the next turn from reopening a camera at once.
  pause(stop, pause_after_session);
}

// One turn of the main loop: a poll that finds no camera, or a whole session.
std::expected<void, std::string> one_turn(std::stop_token stop, const edsdk::Functions& sdk) {
  edsdk::Ref list = nullptr;
  if (auto code = sdk.GetCameraList(&list)) return sdk_failure("EdsGetCameraList", code);
  std::int32_t count = 0;
  (void)sdk.GetChildCount(list, &count);
  if (count <= 0) {
    if (list) sdk.Release(list);
    emit("waiting_for_camera");
    for (int i = 0; i < empty_poll_waits && pause(stop, empty_poll_wait); ++i) {
    }
    return {};
  }
  edsdk::Ref camera = nullptr;
  // Only the first camera in the list is used.
  const auto child = sdk.GetChildAtIndex(list, 0, &camera);
  sdk.Release(list);
  if (child || !camera) return sdk_failure("EdsGetChildAtIndex", child);
  if (auto code = sdk.OpenSession(camera)) {
    sdk.Release(camera);
    return sdk_failure("EdsOpenSession", code);
  }
  edsdk::DeviceInfo info{};
  // A failed info read leaves zeroed fields, so "camera_connected" is still sent, with empty
  // texts.
  if (sdk.GetDeviceInfo(camera, &info) != 0) info = edsdk::DeviceInfo{};
  emit_camera_event({{"event", "camera_connected"},
                     {"description", field_text(info.description)},
                     {"port_name", field_text(info.port_name)},
                     {"device_sub_type", info.device_sub_type}});
  // run_session never runs on this path, so the session is closed and the camera released here.
  if (auto configured = configure(sdk, camera); !configured) {
    sdk.CloseSession(camera);
    sdk.Release(camera);
    return configured;
  }
  run_session(stop, sdk, camera);
  return {};
}

void main_loop(std::stop_token stop, const edsdk::Functions& sdk) {
  while (!stop.stop_requested()) {
    // For example, a failed OpenSession emits "Session : EdsOpenSession: 0x…" and waits 500ms
    // before the next turn.
    if (auto turn = one_turn(stop, sdk); !turn) {
      emit_error(messages::session_prefix + turn.error());
      pause(stop, pause_after_session);
    }
  }
}

// Everything between loading the SDK and freeing it; the caller sends "stopped" after.
void run_with_sdk(std::stop_token stop) {
  auto path = edsdk::locate();
  if (!path) return emit_error(path.error());
  auto sdk = edsdk::load(*path);
  if (!sdk) return emit_error(sdk.error());
  emit_camera_event({{"event", "sdk_loaded"}, {"dll", path->string()}, {"save_folder", session_folder()}});
  // The apartment object lives until run_with_sdk returns, so it spans all SDK use, including
  // TerminateSDK.
  auto apartment = platform::message_thread::Apartment::enter();
  if (!apartment) return emit_error(messages::apartment_failed + edsdk::hex_code(apartment.error()));
  if (auto code = sdk->calls.InitializeSDK()) return emit_error("EdsInitializeSDK: 0x" + edsdk::hex_code(code));
  emit("sdk_ready");
  main_loop(stop, sdk->calls);
  sdk->calls.TerminateSDK();
}

platform::services::Service& watcher_service() {
  // A function-local static: one service for the whole program, reused by every start.
  static platform::services::Service service("camera-watcher", [](std::stop_token stop) {
    run_with_sdk(stop);
    emit("stopped");
    // The flag is cleared last, so a new start wins the exchange only when this thread has nothing
    // left to do.
    watcher_running_flag() = false;
  });
  return service;
}

}  // namespace

void start_watcher(const std::string& save_folder) {
  // The exchange lets only the caller that turns the flag from false to true go on; concurrent
  // starts return at once.
  if (watcher_running_flag().exchange(true)) return;
  write_starting_status(save_folder);
  set_session_folder(save_folder);
  // If the previous thread is not gone within 2s, or the start fails, the flag goes back to false
  // so that a later start can try again.
  auto& service = watcher_service();
  // The previous run cleared the running flag as its last step: its thread is ending.
  if (!service.reset(previous_run_end) || !service.start()) watcher_running_flag() = false;
}

std::expected<void, std::string> camera_watcher_start(const std::string& save_folder) {
  // Nothing starts when storing fails. The start gets the same trimmed text that set_save_folder
  // stored.
  if (auto stored = set_save_folder(save_folder); !stored) return stored;
  start_watcher(text::trimmed(save_folder));
  return {};
}

// The zero timeout only requests the stop.
void camera_watcher_stop() { (void)watcher_service().stop(std::chrono::milliseconds(0)); }

bool camera_watcher_running() { return watcher_running_flag(); }

ordered_json camera_watcher_status() {
  return status_json(read_status(), watcher_running_flag(), save_folder_or_default());
}

void start_watcher_at_startup() { start_watcher(save_folder_or_default()); }

}  // namespace quorix::camera
