/*
 * Runs the calibration workflow on the shared mouse state, which is reached only through
 * with_state. record_calibration_point fills the three tip and normal pairs of one monitor.
 * save_calibration merges them into the saved monitors, writes calibration.json and then
 * recomputes the planes. load_calibration rebuilds the state from the file while no plane exists.
 * File access and monitor listing stay outside with_state, and results are published afterwards in
 * one short step. A change must call load_state_if_absent first, so that defaults never overwrite
 * saved monitors.
 */
#include "mouse/calibration.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "base/log.hpp"
#include "mouse/messages.hpp"
#include "mouse/pose_reading.hpp"
#include "mouse/state.hpp"
#include "platform/monitors.hpp"
#include "steamvr/vrserver.hpp"
#include "vr/connection.hpp"
#include "vr/messages.hpp"

namespace quorix::mouse {

namespace {

// Falls back to the same "primary" literal that the older file layout uses, so both paths name an
// unflagged primary monitor alike.
std::string primary_monitor_id() {
  for (const auto& m : platform::list_monitors())
    if (m.is_primary) return m.id;
  return "primary";
}

CalibrationFile file_of(const MouseState& s) { return {s.monitors, s.pointer}; }

// A lazy load runs at every snapshot while nothing is calibrated: say why the file is
// refused once, not 60 times a second.
void log_load_failure(const std::string& error) {
  // Shared by every caller on any thread. Only a change of text is logged, so two alternating
  // errors are each logged again.
  static std::mutex mutex;
  static std::string last;
  std::lock_guard lock(mutex);
  if (error == last) return;
  last = error;
  log::line(error);
}

}  // namespace

std::expected<void, std::string> record_calibration_point(std::int64_t tracker_index, std::int64_t step,
                                                          const std::optional<std::string>& monitor_id) {
  if (!steamvr::vrserver_running()) {
    vr::shutdown_connection();
    return std::unexpected(messages::vrserver_gone);
  }
  if (auto opened = vr::open_connection(); !opened) return std::unexpected(opened.error());
  // Checked on the signed value before the cast, so -1 is refused rather than wrapping to
  // 4294967295.
  if (tracker_index < 0 || tracker_index >= vr::api::max_devices)
    return std::unexpected(messages::tracker_out_of_range);
  const auto index = static_cast<std::uint32_t>(tracker_index);
  const PoseReading reading = read_pose(index);
  // Separates a reading that could not be made at all from a tracker that gave no valid pose.
  if (!reading.loaded) return std::unexpected(vr::messages::not_initialised);
  if (!reading.pose) return std::unexpected(messages::no_valid_pose);
  const std::string monitor = monitor_id ? *monitor_id : primary_monitor_id();
  // Must run before the state is touched: otherwise the emplace below would create a default state
  // and hide the saved monitors.
  load_state_if_absent();
  with_state([&](std::optional<MouseState>& s) {
    if (!s) s.emplace();
    s->controlled_tracker = index;
    const Vec3 tip = tip_of(*reading.pose, s->pointer.tip_offset);
    // Another monitor starts three fresh zeroed slots. The same monitor keeps its earlier points,
    // so targets can be redone in any order.
    if (!s->in_progress || s->in_progress->monitor_id != monitor)
      s->in_progress = MonitorCalibration{monitor, std::vector<Vec3>(3), std::vector<Vec3>(3)};
    // The tracker choice and the monitor switch above already took effect, so step 3 still selects
    // the tracker and resets progress but records nothing.
    if (step < 0 || step > 2) return;
    const auto i = static_cast<std::size_t>(step);
    s->in_progress->points[i] = tip;
    // Column 2 of the pose is the tracker's Z axis at the moment of recording.
    s->in_progress->normals[i] = column_of(*reading.pose, 2);
  });
  return {};
}

std::expected<void, std::string> save_calibration() {
  std::optional<CalibrationFile> file;
  std::string error;
  with_state([&](std::optional<MouseState>& s) {
    if (!s) return void(error = messages::no_state);
    if (!s->in_progress) return void(error = messages::no_data);
    CalibrationFile f = file_of(*s);
    // The monitor in progress replaces the saved entry with the same id, or is appended: with
    // saved [A, B], progress on B gives [A, new B] and progress on C gives [A, B, C].
    auto same = std::find_if(f.monitors.begin(), f.monitors.end(),
                             [&](const auto& m) { return m.monitor_id == s->in_progress->monitor_id; });
    if (same != f.monitors.end())
      *same = *s->in_progress;
    else
      f.monitors.push_back(*s->in_progress);
    file = std::move(f);
  });
  if (!file) return std::unexpected(error);
  // A calibration needs a monitor to stand for (a host with no display lists none): saving
  // one that cannot be used would report success and leave the mouse control refusing.
  const auto monitors = platform::list_monitors();
  // Refused before writing, so nothing changes on disk.
  if (monitors.empty()) return std::unexpected(std::string(messages::no_monitor));
  // Written outside the lock: the tracker loop takes it every 16 ms.
  if (auto written = write_calibration_file(*file); !written) return written;
  auto planes = compute_planes(file->monitors, monitors);
  with_state([&](std::optional<MouseState>& s) {
    if (!s) s.emplace();
    // The state takes the merged monitors only after the write succeeded, so memory never holds a
    // calibration the file lacks.
    s->monitors = std::move(file->monitors);
    s->planes = std::move(planes);
    // Planes were replaced, so no monitor chosen against the old ones carries over.
    s->last_monitor.reset();
  });
  return {};
}

std::expected<bool, std::string> load_calibration() {
  // Fast path: a state that already has planes skips the disk entirely.
  if (with_state([](std::optional<MouseState>& s) { return s && !s->planes.empty(); })) return true;
  // Asked at every snapshot while nothing is calibrated: an absent file costs one look at
  // the folder, not a round trip to the display for the monitors.
  std::error_code ec;
  // Only a clear not_found stops here. Any other status, including an error, goes on to
  // read_calibration_file, which reports it.
  if (std::filesystem::symlink_status(calibration_path(), ec).type() == std::filesystem::file_type::not_found)
    return false;
  const auto monitors = platform::list_monitors();
  auto read = read_calibration_file(monitors);
  if (!read) return std::unexpected(read.error());
  // The file vanished between the two checks.
  if (!*read) return false;
  CalibrationFile file = std::move(**read);
  auto planes = compute_planes(file.monitors, monitors);
  const bool calibrated = !planes.empty();
  with_state([&](std::optional<MouseState>& s) {
    // Only click_input survives from an existing state. Every other field, including a calibration
    // in progress, starts from its default.
    MouseState fresh;
    if (s) fresh.click_input = s->click_input;
    fresh.monitors = std::move(file.monitors);
    fresh.planes = std::move(planes);
    fresh.pointer = file.pointer;
    s = std::move(fresh);
  });
  // A file that yields no plane still replaces the state but gives false, and it is read again at
  // the next call because the fast path needs planes.
  return calibrated;
}

std::expected<void, std::string> clear_calibration() {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so clearing twice succeeds. Memory is
  // cleared only once the file is gone.
  std::filesystem::remove(calibration_path(), ec);
  if (ec) return std::unexpected(std::string(messages::deleting) + ec.message());
  with_state([](std::optional<MouseState>& s) {
    if (!s) return;
    s->monitors.clear();
    s->planes.clear();
    s->in_progress.reset();
    s->last_monitor.reset();
  });
  return {};
}

void load_state_if_absent() {
  // Checks only that a state exists: a state without planes is not reloaded here.
  if (with_state([](std::optional<MouseState>& s) { return s.has_value(); })) return;
  if (auto loaded = load_calibration(); !loaded) log_load_failure(loaded.error());
}

ordered_json current_snapshot() {
  // Costs nothing once planes exist, because load_calibration returns at its fast path.
  if (auto loaded = load_calibration(); !loaded) log_load_failure(loaded.error());
  return with_state([](std::optional<MouseState>& s) { return snapshot(s); });
}

std::expected<void, std::string> save_pointer_settings() {
  // Without a state, the defaults are written.
  const CalibrationFile file =
      with_state([](std::optional<MouseState>& s) { return s ? file_of(*s) : CalibrationFile{}; });
  // The file is checked only when no monitor would be written. An absent file gives no error, so
  // defaults are written then, while an unreadable one blocks the write and loses its detailed
  // reason.
  if (file.monitors.empty())
    if (auto existing = read_calibration_file(platform::list_monitors()); !existing)
      return std::unexpected(std::string(messages::kept_unreadable));
  return write_calibration_file(file);
}

}  // namespace quorix::mouse
