#pragma once
// The tracker loop: about 60 times a second it publishes the trackers (trackers_update), the
// base stations when they changed or every 2 s (lighthouses_update) and failures
// (trackers_error), and gives new trackers a free role.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vr/records.hpp"
#include "vr/roles.hpp"

namespace quorix::vr {

// Whether a base-station list is to be sent: when it differs from the last one sent (by index,
// connected and valid), when that was 2 s ago or more, or when the clock went backwards.
class LighthouseGate {
 public:
  bool due(const std::vector<LighthouseRecord>& list, std::chrono::steady_clock::time_point now);

 private:
  struct Entry {
    std::uint32_t index;
    bool connected;
    bool valid;
    bool operator==(const Entry&) const = default;
  };
  std::optional<std::vector<Entry>> last_;
  std::chrono::steady_clock::time_point sent_at_{};
};

// Whether a failure is to be sent as trackers_error: when its text differs from the last one
// sent, or when that was sent `repeat` ago or more. A runtime that will not start fails the
// same way every try, and the page needs it once, not sixty times a second.
class ErrorGate {
 public:
  explicit ErrorGate(std::chrono::steady_clock::duration repeat) : repeat_(repeat) {}
  bool due(const std::string& text, std::chrono::steady_clock::time_point now);
  // After a success: the next failure is sent whatever its text.
  void clear() { last_.reset(); }

 private:
  std::chrono::steady_clock::duration repeat_;
  std::optional<std::string> last_;
  std::chrono::steady_clock::time_point sent_at_{};
};

// The roles to give connected trackers that have none: each takes its remembered role unless
// another tracker holds it, else the first free role of the auto-role order.
std::vector<std::pair<std::string, std::string>> plan_auto_roles(const std::vector<TrackerRecord>& trackers,
                                                                 const RoleMap& remembered);

// What the loop hands to the tracker-mouse control each cycle: the listed trackers (empty
// while SteamVR is down, with `steamvr_down` set).
struct MouseHooks {
  std::function<void()> steamvr_down;
  std::function<void(const std::vector<TrackerRecord>&)> cycle;
};
void set_mouse_hooks(MouseHooks hooks);

// Starts the loop's thread unless it runs; later calls do nothing.
void start_tracker_loop();

// For tests: stops the loop and lets the next start run it afresh, with fresh state.
void reset_tracker_loop();

}  // namespace quorix::vr
