#include "mouse/loop_hooks.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

#include "mouse/calibration.hpp"
#include "mouse/pointer.hpp"
#include "settings/flags.hpp"
#include "vr/loop.hpp"

namespace quorix::mouse {

namespace {

// Mouse control at start-up: tried each cycle until it is on. The option is read at the
// first attempt: it names what happens when the launcher starts.
class StartupActivation {
 public:
  void attempt(const vr::TrackerRecord& first) {
    if (done_) return;
    if (!wanted_) wanted_ = settings::get_flag(settings::Flag::mouse_control_on_startup);
    if (!*wanted_) return void(done_ = true);
    const ordered_json snap = current_snapshot();
    if (snap["active"].get<bool>()) return void(done_ = true);
    if (snap["calibrated"].get<bool>() && set_mouse_control(true, first.index)) done_ = true;
  }

 private:
  std::optional<bool> wanted_;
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
