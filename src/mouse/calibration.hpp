#pragma once
// Calibration of monitors against the pointer tracker: three recorded poses per monitor,
// saved to calibration.json and turned into the monitor planes the pointer aims at.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace quorix::mouse {

// Records the tracker's tip and Z axis for target `step` (0, 1, 2; other steps record
// nothing) of `monitor_id` (the primary monitor when absent). Starting on another monitor
// drops the unfinished calibration of the previous one.
std::expected<void, std::string> record_calibration_point(std::int64_t tracker_index, std::int64_t step,
                                                          const std::optional<std::string>& monitor_id);

// Adds the calibration in progress to the monitors (replacing that monitor's), writes the
// file, then recomputes the planes.
std::expected<void, std::string> save_calibration();

// Reads the file unless planes are loaded already; true when at least one plane results.
// A file that exists but cannot be read gives its reason and is left as it is.
std::expected<bool, std::string> load_calibration();

// Makes the state from the file when none exists yet, so that a change made before the
// first load starts from what was saved: a state made with its defaults and written back
// would replace every saved monitor. A file that cannot be read is logged and left; the
// state is then made from the defaults by the change itself.
void load_state_if_absent();

// Deletes the file and forgets every calibration.
std::expected<void, std::string> clear_calibration();

// The state snapshot, loading the file first while no plane exists.
ordered_json current_snapshot();

// Writes the pointer settings and monitors of the state; refuses to replace a file that
// cannot be read with one that holds no monitor, so a damaged calibration stays for the
// operator to inspect.
std::expected<void, std::string> save_pointer_settings();

}  // namespace quorix::mouse
