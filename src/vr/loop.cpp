/*
 * Runs the tracker loop on a background service thread. Each cycle checks that the runtime server
 * runs, opens the connection, publishes base stations and trackers as events and hands out free
 * tracker roles. State shared with other threads sits in one static LoopState, each part under its
 * own mutex; only run_cycle and reset_tracker_loop use the error gate. run_cycle returns the next
 * deadline, and the thread sleeps until that deadline or until a stop is requested.
 */
#include "vr/loop.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/events.hpp"
#include "base/log.hpp"
#include "platform/services.hpp"
#include "steamvr/vrserver.hpp"
#include "vr/connection.hpp"
#include "vr/devices.hpp"
#include "vr/messages.hpp"

namespace quorix::vr {

namespace {

using Clock = std::chrono::steady_clock;
// 16 ms per cycle gives roughly 60 cycles a second.
constexpr auto cycle = std::chrono::milliseconds(16);
constexpr auto down_pause = std::chrono::seconds(1);
// A runtime that will not start is tried again after this, not every cycle.
constexpr auto start_retry = std::chrono::seconds(1);
constexpr auto error_repeat = std::chrono::seconds(5);
constexpr auto lighthouse_resend = std::chrono::seconds(2);
constexpr auto auto_role_interval = std::chrono::seconds(3);

struct LoopState {
  std::mutex lighthouse_mutex;
  LighthouseGate lighthouses;
  std::mutex auto_role_mutex;
  std::optional<Clock::time_point> last_auto_role;
  std::mutex hooks_mutex;
  MouseHooks hooks;
  ErrorGate errors{error_repeat};  // the loop's thread only
};

LoopState& state() {
  static LoopState s;
  return s;
}

// Returns a copy made under the lock, so the callbacks run without holding hooks_mutex and
// set_mouse_hooks may replace them meanwhile.
MouseHooks hooks() {
  std::lock_guard lock(state().hooks_mutex);
  return state().hooks;
}

bool needs_role(const TrackerRecord& r) { return r.connected && r.role_key.empty(); }

void auto_role_pass(const std::vector<TrackerRecord>& trackers) {
  if (std::none_of(trackers.begin(), trackers.end(), needs_role)) return;
  {
    std::lock_guard lock(state().auto_role_mutex);
    const auto now = Clock::now();
    auto& last = state().last_auto_role;
    // A pass runs at most every 3 s. A clock earlier than the stored time lets the pass run and
    // restarts the interval.
    if (last && now >= *last && now - *last < auto_role_interval) return;
    last = now;
  }
  // A failed assignment is only logged; the tracker's role_key stays empty, so it is planned again
  // on a later pass.
  for (const auto& [serial, role] : plan_auto_roles(trackers, remembered_roles())) {
    if (auto set = set_tracker_role(serial, role); set)
      log::line("auto-rôle: " + serial + " → " + role);
    else
      log::line("auto-rôle échec " + serial + ": " + set.error());
  }
}

void report_error(const std::string& text) {
  if (state().errors.due(text, Clock::now())) events::sink().emit("trackers_error", text);
}

// One cycle; returns when the next one is due.
Clock::time_point run_cycle(Clock::time_point deadline) {
  if (!steamvr::vrserver_running()) {
    // On each down cycle the connection is shut down and the mouse control told, then the loop
    // pauses 1 s.
    shutdown_connection();
    if (auto h = hooks(); h.steamvr_down) h.steamvr_down();
    report_error(messages::steamvr_not_started);
    return Clock::now() + down_pause;
  }
  if (auto opened = open_connection(); !opened) {
    report_error(opened.error());
    return Clock::now() + start_retry;
  }
  if (auto lighthouses = list_lighthouses()) {
    // The lock guards only the gate's check and is released before the emit, so the sink never
    // runs under lighthouse_mutex.
    std::unique_lock lock(state().lighthouse_mutex);
    if (state().lighthouses.due(*lighthouses, Clock::now())) {
      lock.unlock();
      events::sink().emit("lighthouses_update", to_json(*lighthouses));
    }
  }
  if (auto trackers = list_trackers()) {
    // A successful listing clears the error gate, so the next failure is sent even if its text
    // repeats the last one.
    state().errors.clear();
    auto_role_pass(*trackers);
    if (auto h = hooks(); h.cycle) h.cycle(*trackers);
    events::sink().emit("trackers_update", to_json(*trackers));
  } else {
    report_error(trackers.error());
  }
  // The next cycle starts a period after this one was due, so that the rate holds; a cycle
  // that overran starts the next at once, and the schedule restarts from there.
  const auto next = deadline + cycle;
  // With deadline T, next is T + 16 ms. If the cycle ended at T + 20 ms, the next one starts at
  // once, and T + 20 ms becomes its deadline.
  return next > Clock::now() ? next : Clock::now();
}

platform::services::Service& service() {
  static platform::services::Service s("quorix-trackers", [](std::stop_token stop) {
    auto deadline = Clock::now();
    while (!stop.stop_requested()) {
      deadline = run_cycle(deadline);
      platform::services::pause_until(stop, deadline);
    }
  });
  return s;
}

}  // namespace

bool ErrorGate::due(const std::string& text, Clock::time_point now) {
  // With a 5 s repeat, a text sent at 0 s is held back when it comes again at 3 s and sent again
  // at 5 s; a different text is sent at once.
  if (last_ && *last_ == text && now >= sent_at_ && now - sent_at_ < repeat_) return false;
  last_ = text;
  sent_at_ = now;
  return true;
}

bool LighthouseGate::due(const std::vector<LighthouseRecord>& list, Clock::time_point now) {
  std::vector<Entry> signature;
  // Only index, connected and valid are compared, so a change in other fields alone waits for the
  // 2 s resend.
  for (const auto& l : list) signature.push_back({l.index, l.connected, l.valid});
  if (last_ && *last_ == signature && now >= sent_at_ && now - sent_at_ < lighthouse_resend) return false;
  last_ = std::move(signature);
  sent_at_ = now;
  return true;
}

std::vector<std::pair<std::string, std::string>> plan_auto_roles(const std::vector<TrackerRecord>& trackers,
                                                                 const RoleMap& remembered) {
  std::set<std::string> used;
  // Roles held by any listed tracker, connected or not, count as taken.
  for (const auto& t : trackers)
    if (!t.role.empty()) used.insert(t.role);
  std::vector<std::pair<std::string, std::string>> plan;
  for (const auto& t : trackers) {
    if (!needs_role(t)) continue;
    std::optional<std::string> role;
    if (auto r = remembered.find(t.serial); r != remembered.end() && !r->second.empty() && !used.contains(r->second))
      role = r->second;
    for (const char* candidate : auto_role_order) {
      if (role) break;
      if (!used.contains(candidate)) role = candidate;
    }
    // Once the auto-role order has no free role left, planning stops for every remaining tracker.
    if (!role) break;
    used.insert(*role);
    plan.emplace_back(t.serial, *role);
  }
  return plan;
}

void set_mouse_hooks(MouseHooks h) {
  std::lock_guard lock(state().hooks_mutex);
  state().hooks = std::move(h);
}

void start_tracker_loop() { service().start(); }

void reset_tracker_loop() {
  service().reset(std::chrono::seconds(5));
  {
    std::lock_guard lock(state().lighthouse_mutex);
    state().lighthouses = LighthouseGate{};
  }
  state().errors.clear();
  std::lock_guard lock(state().auto_role_mutex);
  state().last_auto_role.reset();
}

}  // namespace quorix::vr
