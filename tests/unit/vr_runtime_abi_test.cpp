// The tracking runtime's slot numbers, as its published header lays them out. Each method the
// launcher calls must sit at the same slot of our declarations, on every target built here
// (g++ on Linux, mingw-w64 on Windows: both follow the Itanium C++ ABI for member pointers).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "vr/runtime_api.hpp"

namespace {

namespace api = quorix::vr::api;

// A pointer to a virtual member holds 1 + the byte offset of its entry in the vtable.
template <class Member>
std::ptrdiff_t slot_of(Member member) {
  // The two words of a member pointer: the function address or vtable offset plus one, then the
  // this adjustment.
  struct Representation {
    std::ptrdiff_t pointer;
    std::ptrdiff_t adjustment;
  };
  // Compilation stops if a member pointer on this target is not exactly these two words.
  static_assert(sizeof(Member) == sizeof(Representation));
  Representation r{};
  // memcpy reads the member pointer's bytes without breaking aliasing rules; r is zeroed first.
  std::memcpy(&r, &member, sizeof r);
  // Gives -1 when the value is not a vtable offset plus one or needs a this adjustment, so the row
  // fails instead of matching by chance.
  if (r.pointer % static_cast<std::ptrdiff_t>(sizeof(void*)) != 1 || r.adjustment != 0) return -1;
  // With 8-byte pointers, slot 11 is held as 89; 89 % 8 is 1, and (89 − 1) / 8 gives back 11.
  return (r.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One row: the runtime method name for the failure message, the slot our declaration sits at, and
// the runtime's slot.
struct Slot {
  std::string method;
  std::ptrdiff_t declared;
  std::ptrdiff_t runtime;
};

// Slots count from zero within each interface, so several start at 0. Adding, removing or
// reordering a virtual method in the declarations shifts the slot of every later one and fails
// here.
TEST(VrRuntimeAbi, EveryMethodTheLauncherCallsSitsAtTheRuntimesSlot) {
  const Slot slots[] = {
      {"IVRSystem_022 GetDeviceToAbsoluteTrackingPose", slot_of(&api::System::get_device_to_absolute_tracking_pose),
       11},
      {"IVRSystem_022 GetTrackedDeviceClass", slot_of(&api::System::get_tracked_device_class), 19},
      {"IVRSystem_022 GetBoolTrackedDeviceProperty", slot_of(&api::System::get_bool_property), 21},
      {"IVRSystem_022 GetFloatTrackedDeviceProperty", slot_of(&api::System::get_float_property), 22},
      {"IVRSystem_022 GetStringTrackedDeviceProperty", slot_of(&api::System::get_string_property), 27},
      {"IVRSystem_022 PollNextEvent", slot_of(&api::System::poll_next_event), 29},
      {"IVRSystem_022 GetControllerState", slot_of(&api::System::get_controller_state), 33},
      {"IVRInput_010 SetActionManifestPath", slot_of(&api::Input::set_action_manifest_path), 0},
      {"IVRInput_010 GetActionSetHandle", slot_of(&api::Input::get_action_set_handle), 1},
      {"IVRInput_010 GetActionHandle", slot_of(&api::Input::get_action_handle), 2},
      {"IVRInput_010 GetInputSourceHandle", slot_of(&api::Input::get_input_source_handle), 3},
      {"IVRInput_010 UpdateActionState", slot_of(&api::Input::update_action_state), 4},
      {"IVRInput_010 GetDigitalActionData", slot_of(&api::Input::get_digital_action_data), 5},
      {"IVRInput_010 GetOriginTrackedDeviceInfo", slot_of(&api::Input::get_origin_tracked_device_info), 24},
      {"IVRApplications_007 AddApplicationManifest", slot_of(&api::Applications::add_application_manifest), 0},
      {"IVRApplications_007 IdentifyApplication", slot_of(&api::Applications::identify_application), 11},
      {"IVRSettings_003 SetBool", slot_of(&api::Settings::set_bool), 1},
      {"IVRSettings_003 SetInt32", slot_of(&api::Settings::set_int32), 2},
      {"IVRSettings_003 SetFloat", slot_of(&api::Settings::set_float), 3},
      {"IVRSettings_003 SetString", slot_of(&api::Settings::set_string), 4},
      {"IVRSettings_003 GetBool", slot_of(&api::Settings::get_bool), 5},
      {"IVRSettings_003 GetInt32", slot_of(&api::Settings::get_int32), 6},
      {"IVRSettings_003 GetFloat", slot_of(&api::Settings::get_float), 7},
      {"IVRSettings_003 GetString", slot_of(&api::Settings::get_string), 8},
      {"IVRSettings_003 RemoveKeyInSection", slot_of(&api::Settings::remove_key_in_section), 10},
      {"IVRChaperone_004 GetCalibrationState", slot_of(&api::Chaperone::get_calibration_state), 0},
      {"IVRChaperoneSetup_006 CommitWorkingCopy", slot_of(&api::ChaperoneSetup::commit_working_copy), 0},
      {"IVRChaperoneSetup_006 SetWorkingPlayAreaSize", slot_of(&api::ChaperoneSetup::set_working_play_area_size), 8},
      {"IVRChaperoneSetup_006 SetWorkingCollisionBoundsInfo",
       slot_of(&api::ChaperoneSetup::set_working_collision_bounds_info), 9},
      {"IVRChaperoneSetup_006 SetWorkingStandingZeroPoseToRawTrackingPose",
       slot_of(&api::ChaperoneSetup::set_working_standing_zero_pose_to_raw_tracking_pose), 12},
  };
  // A mismatch is reported under the runtime method name, so the failing interface and method show
  // directly.
  for (const auto& s : slots) EXPECT_EQ(s.declared, s.runtime) << s.method;
}

}  // namespace
