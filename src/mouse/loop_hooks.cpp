#include "mouse/loop_hooks.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "mouse/calibration.hpp"
#include "mouse/pointer.hpp"
#include "settings/flags.hpp"
#include "vr/loop.hpp"

namespace quorix::mouse {

namespace {

// Mouse control at start-up: tried until it is on. The option is read at the first attempt:
// it names what happens when the launcher starts. While nothing is calibrated each attempt
// may read the file and ask the display for its monitors, so attempts are made once a
// second rather than every cycle.
class StartupActivation {
 public:
  void attempt(const vr::TrackerRecord& first) {
    if (done_) return;
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now >= *last_ && now - *last_ < std::chrono::seconds(1)) return;
    last_ = now;
    if (!wanted_) wanted_ = settings::get_flag(settings::Flag::mouse_control_on_startup);
    if (!*wanted_) return void(done_ = true);
    const ordered_json snap = current_snapshot();
    if (snap["active"].get<bool>()) return void(done_ = true);
    if (snap["calibrated"].get<bool>() && set_mouse_control(true, first.index)) done_ = true;
  }

 private:
  std::optional<bool> wanted_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  bool done_ = false;
};

}  // namespace

void install_loop_hooks() {
  // Only the loop thread runs the hooks, so the attempt needs no lock of its own.
  auto startup = std::make_shared<StartupActivation>();
  vr::set_mouse_hooks({
      .steamvr_down = switch_off,
      .cycle =
          [startup](const std::vector<vr::TrackerRecord>& trackers) {
            const auto first =
                std::find_if(trackers.begin(), trackers.end(), [](const auto& r) { return r.connected; });
            if (first != trackers.end()) {
              startup->attempt(*first);
              handle_clicks(trackers);
            }
            update_pointer();
          },
  });
}

}  // namespace quorix::mouse
