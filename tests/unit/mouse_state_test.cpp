/*
 * Checks the mouse settings that are kept and reported: serialise writes a calibration file as
 * version 2 JSON and parse_calibration reads it back, or reads the older Points/Normals layout as
 * a calibration of the primary monitor, taking the detected monitors to pick its id. snapshot
 * turns a MouseState into the ordered JSON that is reported, preset_of names a known pointer
 * setting, and click_change decides from tracker records whether the mouse button is pressed,
 * released or left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mouse/calibration_file.hpp"
#include "mouse/pointer.hpp"
#include "mouse/state.hpp"

namespace {

using namespace quorix::mouse;
using quorix::json;
using quorix::platform::Monitor;
using quorix::vr::TrackerRecord;

// The primary monitor is listed second, so a legacy file must find it by its flag, not by its
// position.
const std::vector<Monitor> monitors = {{"HDMI-1", 1920, 0, 1920, 1080, false}, {"DP-1", 0, 0, 1920, 1080, true}};

TEST(CalibrationFile, WrittenFileReadsBackAsWritten) {
  CalibrationFile file;
  file.monitors = {{"DP-1", {{-0.5f, 1.5f, -2}, {0, 1.5f, -2}, {0.5f, 1.5f, -2}}, {{0, 0, 1}, {0, 0, 1}, {0, 0.1f, 1}}},
                   {"HDMI-1", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  file.pointer = {4, {0.0f, 0.09f, 0.04f}};
  const std::string text = serialise(file);
  const json written = json::parse(text);
  // Version, axis and tip offset are top-level members; each point is an object with x, y and z.
  EXPECT_EQ(written["version"], 2);
  EXPECT_EQ(written["forward_axis"], 4);
  EXPECT_EQ(written["tip_offset"], json::parse("[0.0, 0.09, 0.04]"));
  EXPECT_EQ(written["monitors"][0]["points"][0], json::parse(R"({"x": -0.5, "y": 1.5, "z": -2.0})"));
  EXPECT_NE(text.find("\n  \"monitors\""), std::string::npos) << "two-space indentation";
  const auto read = parse_calibration(text, monitors);
  ASSERT_TRUE(read) << read.error();
  // Exact equality: the values written as JSON must read back as the same floats.
  EXPECT_EQ(read->pointer, file.pointer);
  ASSERT_EQ(read->monitors.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read->monitors[i].monitor_id, file.monitors[i].monitor_id);
    EXPECT_EQ(read->monitors[i].points, file.monitors[i].points);
    EXPECT_EQ(read->monitors[i].normals, file.monitors[i].normals);
  }
}

TEST(CalibrationFile, NonFiniteTipIsWrittenAsNullAndReadAsZero) {
  CalibrationFile file;
  // Infinity and NaN have no JSON number form; they are written as null and read back as 0.
  file.pointer.tip_offset = {std::numeric_limits<float>::infinity(), 0.5f, std::nanf("")};
  const std::string text = serialise(file);
  EXPECT_EQ(json::parse(text)["tip_offset"], json::parse("[null, 0.5, null]"));
  const auto read = parse_calibration(text, monitors);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pointer.tip_offset, (Vec3{0, 0.5f, 0}));
}

TEST(CalibrationFile, LegacyFileIsACalibrationOfThePrimaryMonitor) {
  const std::string legacy = R"({"Points": [{"x": -0.5, "y": 1.5, "z": -2}, {"x": 0, "y": 1.5, "z": -2},
      {"x": 0.5, "y": 1.5, "z": -2}], "Normals": [{"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1},
      {"x": 0, "y": 0, "z": 1}]})";
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    std::string id;
  };
  const Case cases[] = {
      {"primary flagged", monitors, "DP-1"},
      {"none flagged", {{"HDMI-1", 0, 0, 800, 600, false}}, "primary"},
      {"no monitor", {}, "primary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = parse_calibration(legacy, c.monitors);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->monitors.size(), 1u);
    EXPECT_EQ(read->monitors[0].monitor_id, c.id);
    EXPECT_EQ(read->monitors[0].points[2], (Vec3{0.5f, 1.5f, -2}));
    // A legacy file has no pointer settings, so the defaults apply.
    EXPECT_EQ(read->pointer, PointerSettings{});
  }
}

TEST(CalibrationFile, BrokenFilesGiveTheirReason) {
  const std::string good =
      serialise({{{"DP-1", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}}}, {2, {}}});
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // in the error after "calibration.json illisible : "
  };
  // Text that is not JSON gives the parser's "parse error"; JSON of the wrong shape, such as an
  // axis outside 0 to 255, a tip of two values or a legacy file lacking Normals, gives the shape
  // message.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "parse error"},
      {"empty", "", "parse error"},
      {"not an object", "[1, 2]", "ni version 2 ni ancien format"},
      {"version 3", R"({"version": 3, "monitors": []})", "ni version 2 ni ancien format"},
      {"monitors not a list", R"({"version": 2, "monitors": {}})", "ni version 2 ni ancien format"},
      {"point without z",
       R"({"version": 2, "monitors": [{"monitor_id": "A", "points": [{"x": 1, "y": 2}], "normals": []}]})",
       "ni version 2 ni ancien format"},
      {"axis beyond a byte", R"({"version": 2, "monitors": [], "forward_axis": 300})", "ni version 2 ni ancien format"},
      {"negative axis", R"({"version": 2, "monitors": [], "forward_axis": -1})", "ni version 2 ni ancien format"},
      {"tip of two", R"({"version": 2, "monitors": [], "tip_offset": [0, 1]})", "ni version 2 ni ancien format"},
      {"legacy normals missing", R"({"Points": []})", "ni version 2 ni ancien format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = parse_calibration(c.text, monitors);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("calibration.json illisible : ")) << read.error();
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
  }
}

TEST(CalibrationFile, AxisAboveFiveFromAnEditedFileIsKept) {
  // Any axis that fits in a byte is kept, even above 5, though no direction belongs to it.
  const auto read = parse_calibration(R"({"version": 2, "monitors": [], "forward_axis": 7})", monitors);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pointer.forward_axis, 7);
  MouseState s;
  s.pointer = read->pointer;
  // The label of an unknown axis is "?", as axis_label gives.
  EXPECT_EQ(snapshot(s)["pointer_axis_label"], "?");
}

TEST(MouseState, SnapshotNamesThePresetAndTheClickInput) {
  // Members in their declared order.
  EXPECT_EQ(snapshot(std::nullopt),
            quorix::ordered_json::parse(R"({"calibrated": false, "active": false, "tracker_index": null,
      "click_input": "trigger", "pointer_axis_label": "+Y", "tip_offset": [0.0, 0.0, 0.0], "preset": "simple"})"));
  struct Case {
    PointerSettings pointer;
    std::optional<std::string> preset;
  };
  // A preset needs axis 2, +Y, and a tip matching within a small tolerance: 0.00005 off still
  // counts as "spray", 0.0002 off matches no preset.
  const Case cases[] = {
      {{2, {0, 0, 0}}, "simple"},
      {{2, {0, 0.09f, 0.04f}}, "spray"},
      {{2, {0.00005f, 0.09f, 0.04f}}, "spray"},
      {{2, {0.0002f, 0.09f, 0.04f}}, std::nullopt},
      {{4, {0, 0, 0}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(preset_of(c.pointer), c.preset);
  MouseState s;
  s.active = true;
  s.controlled_tracker = 3;
  s.click_input = ClickInput::trackpad;
  // Axis 5 is labelled "-Z"; its tip matches spray, but the axis is not 2, so the preset is null.
  s.pointer = {5, {0, 0.09f, 0.04f}};
  // Any plane at all makes the state count as calibrated.
  s.planes.emplace_back();
  EXPECT_EQ(snapshot(s), quorix::ordered_json::parse(R"({"calibrated": true, "active": true, "tracker_index": 3,
      "click_input": "trackpad", "pointer_axis_label": "-Z", "tip_offset": [0.0, 0.09, 0.04], "preset": null})"));
  // Every name maps to an input and back; the match is case-sensitive, so "Trigger" is unknown.
  for (const char* name : {"none", "trigger", "grip", "menu", "trackpad", "thumb", "system"})
    EXPECT_STREQ(click_input_name(*click_input_named(name)), name);
  EXPECT_FALSE(click_input_named("Trigger"));
}

TrackerRecord tracker(std::uint32_t index, bool connected, bool trigger, bool grip = false) {
  TrackerRecord r;
  r.index = index;
  r.connected = connected;
  r.trigger = trigger;
  r.grip = grip;
  return r;
}

// click_change gives true to press, false to release and nothing to leave the button as it is;
// only the record whose index is the controlled tracker counts, wherever it stands in the list.
TEST(MouseState, ClicksComeFromTheControlledTrackerWhereverItStands) {
  struct Case {
    const char* name;
    bool active;
    ClickInput input;
    bool held;
    std::vector<TrackerRecord> trackers;
    std::optional<bool> change;
  };
  // Tracker 5 is the pointer; tracker 1 is another one, connected and listed first.
  const Case cases[] = {
      {"pointer listed second presses",
       true,
       ClickInput::trigger,
       false,
       {tracker(1, true, false), tracker(5, true, true)},
       true},
      {"other tracker's trigger does nothing",
       true,
       ClickInput::trigger,
       false,
       {tracker(1, true, true), tracker(5, true, false)},
       std::nullopt},
      {"held and released", true, ClickInput::trigger, true, {tracker(1, true, true), tracker(5, true, false)}, false},
      {"held and still down", true, ClickInput::trigger, true, {tracker(5, true, true)}, std::nullopt},
      {"grip chosen, trigger pressed", true, ClickInput::grip, false, {tracker(5, true, true)}, std::nullopt},
      {"grip chosen, grip pressed", true, ClickInput::grip, false, {tracker(5, true, false, true)}, true},
      {"input none", true, ClickInput::none, false, {tracker(5, true, true)}, std::nullopt},
      {"inactive", false, ClickInput::trigger, false, {tracker(5, true, true)}, std::nullopt},
      {"pointer disconnected while held", true, ClickInput::trigger, true, {tracker(5, false, true)}, false},
      {"pointer gone while held", true, ClickInput::trigger, true, {tracker(1, true, true)}, false},
      {"pointer gone, nothing held", true, ClickInput::trigger, false, {tracker(1, true, true)}, std::nullopt},
  };
  // Each case starts from a fresh state with tracker 5 controlled, so only active, input, held and
  // the records vary.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MouseState s;
    s.active = c.active;
    s.controlled_tracker = 5;
    s.click_input = c.input;
    s.button_held = c.held;
    EXPECT_EQ(click_change(s, c.trackers), c.change);
  }
}

}  // namespace
