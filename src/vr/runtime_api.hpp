#pragma once
// The tracking runtime's binary interface as the launcher calls it: three exported entry points
// and interfaces requested by version string. Every interface keeps the runtime's own method
// order, slot for slot, up to the last slot the launcher calls: a slot the launcher never calls
// is a placeholder named after its place, so that every call lands where the runtime's library
// expects it. Records have the runtime's layout on each target (two of them are packed to 4
// bytes off Windows); the checks below hold them to the sizes and offsets the runtime was built
// with. Ids, error codes and constants are the runtime's values.
//
// The simulated runtime (sim/steamvr) implements these same interfaces, and a test reads it
// through raw slot numbers, without these declarations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/record_packing.hpp"

namespace quorix::vr::api {

inline constexpr std::uint32_t max_devices = 64;
inline constexpr std::uint32_t max_property_string = 32768;

enum DeviceClass : std::int32_t {
  class_invalid = 0,
  class_hmd = 1,
  class_controller = 2,
  class_tracker = 3,
  class_base_station = 4
};

enum Property : std::int32_t {
  prop_model_number = 1001,
  prop_serial_number = 1002,
  prop_is_charging = 1011,
  prop_battery_percentage = 1012,
  prop_provides_battery_status = 1026,
  prop_programming_target = 1028,
};

enum EventType : std::uint32_t {
  event_none = 0,
  event_button_press = 200,
  event_button_unpress = 201,
  event_button_touch = 202,
  event_button_untouch = 203,
  event_quit = 700,
  event_process_quit = 701
};

enum Button : std::uint32_t {
  button_system = 0,
  button_menu = 1,
  button_grip = 2,
  button_touchpad = 32,
  button_trigger = 33
};

// Errors of the start call and of the interface lookup.
enum InitError : std::int32_t {
  init_ok = 0,
  init_interface_not_found = 105,
  init_no_server_for_background_app = 121,
};

// Errors of the device property reads.
enum PropertyError : std::int32_t {
  property_ok = 0,
  property_wrong_data_type = 1,
  property_wrong_device_class = 2,
  property_buffer_too_small = 3,
  property_unknown = 4,
  property_invalid_device = 5,
  property_not_provided_by_device = 7,
};

// Errors of the settings calls. There is no "buffer too small": a string read is cut to the
// buffer instead (see Settings::get_string).
enum SettingsError : std::int32_t {
  settings_ok = 0,
  settings_ipc_failed = 1,
  settings_write_failed = 2,
  settings_read_failed = 3,
  settings_json_parse_failed = 4,
  settings_unset_has_no_default = 5,
  settings_access_denied = 6,
};

// Errors of the input calls.
enum InputError : std::int32_t {
  input_ok = 0,
  input_name_not_found = 1,
  input_wrong_type = 2,
  input_invalid_handle = 3,
  input_invalid_param = 4,
  input_no_data = 13,
  input_buffer_too_small = 14,
};

// Errors of the application calls.
enum ApplicationError : std::int32_t {
  application_ok = 0,
  application_no_manifest = 101,
  application_unknown = 104,
  application_invalid_manifest = 107,
};

inline constexpr std::int32_t application_background = 3;
inline constexpr std::int32_t universe_standing = 1;
inline constexpr std::int32_t chaperone_calibration_ok = 1;
inline constexpr std::int32_t chaperone_config_live = 1;
inline constexpr std::int32_t tracking_running_ok = 200;
inline constexpr std::int32_t tracking_uninitialized = 1;

struct Matrix34 {
  float m[3][4];
};

struct Vector3 {
  float v[3];
};

struct Pose {
  Matrix34 device_to_absolute;
  Vector3 velocity;
  Vector3 angular_velocity;
  std::int32_t tracking_result;
  bool pose_valid;
  bool device_connected;
};

struct ControllerEventData {
  std::uint32_t button;
};

struct ProcessEventData {
  std::uint32_t pid;
  std::uint32_t old_pid;
  bool forced;
  bool connection_lost;
};

// The per-event record: 48 bytes aligned to 8, whatever the event.
union EventData {
  ControllerEventData controller;
  ProcessEventData process;
  std::uint64_t reserved[6];
};

struct ControllerAxis {
  float x;
  float y;
};

QUORIX_RUNTIME_PACK_BEGIN
// 64 bytes with its data at 16 on Windows; 60 bytes with its data at 12 elsewhere. The size
// is passed to the event call, which refuses any other.
struct Event {
  std::uint32_t type;
  std::uint32_t device_index;
  float age_seconds;
  EventData data;
};

// 64 bytes with the masks at 8 and 16 on Windows; 60 bytes with them at 4 and 12 elsewhere.
struct ControllerState {
  std::uint32_t packet_number;
  std::uint64_t buttons_pressed;
  std::uint64_t buttons_touched;
  ControllerAxis axes[5];
};
QUORIX_RUNTIME_PACK_END

struct Quad {
  Vector3 corners[4];
};

struct ActiveActionSet {
  std::uint64_t action_set;
  std::uint64_t restricted_to_source;
  std::uint64_t secondary_action_set;
  std::uint32_t padding;
  std::int32_t priority;
};

struct DigitalActionData {
  bool active;
  std::uint64_t active_origin;
  bool state;
  bool changed;
  float update_time;
};

struct OriginInfo {
  std::uint64_t device_path;
  std::uint32_t device_index;
  char render_model_component_name[128];
};

inline constexpr bool packed = platform::runtime_records_packed_to_4;
static_assert(sizeof(Matrix34) == 48 && sizeof(Vector3) == 12 && sizeof(Quad) == 48);
static_assert(sizeof(Pose) == 80 && alignof(Pose) == 4 && offsetof(Pose, velocity) == 48 &&
              offsetof(Pose, angular_velocity) == 60 && offsetof(Pose, tracking_result) == 72 &&
              offsetof(Pose, pose_valid) == 76 && offsetof(Pose, device_connected) == 77);
static_assert(sizeof(EventData) == 48 && alignof(EventData) == 8);
static_assert(sizeof(ProcessEventData) == 12 && offsetof(ProcessEventData, forced) == 8);
static_assert(sizeof(Event) == (packed ? 60 : 64) && offsetof(Event, age_seconds) == 8 &&
              offsetof(Event, data) == (packed ? 12 : 16));
static_assert(sizeof(ControllerState) == (packed ? 60 : 64) &&
              offsetof(ControllerState, buttons_pressed) == (packed ? 4 : 8) &&
              offsetof(ControllerState, buttons_touched) == (packed ? 12 : 16) &&
              offsetof(ControllerState, axes) == (packed ? 20 : 24));
static_assert(sizeof(ActiveActionSet) == 32 && offsetof(ActiveActionSet, padding) == 24 &&
              offsetof(ActiveActionSet, priority) == 28);
static_assert(sizeof(DigitalActionData) == 24 && offsetof(DigitalActionData, active_origin) == 8 &&
              offsetof(DigitalActionData, state) == 16 && offsetof(DigitalActionData, changed) == 17 &&
              offsetof(DigitalActionData, update_time) == 20);
static_assert(sizeof(OriginInfo) == 144 && offsetof(OriginInfo, device_index) == 8 &&
              offsetof(OriginInfo, render_model_component_name) == 12);

// What a placeholder slot does if anything ever calls it: the launcher never does, and the
// simulated runtime does not answer for methods nobody here uses.
[[noreturn]] inline void unused_slot() { std::abort(); }

// IVRSystem_022, slots 0 to 33 of its 46.
class System {
 public:
  static constexpr const char* version = "IVRSystem_022";
  virtual void unused_0() { unused_slot(); }   // the render target size
  virtual void unused_1() { unused_slot(); }   // the projection matrix
  virtual void unused_2() { unused_slot(); }   // the raw projection
  virtual void unused_3() { unused_slot(); }   // distortion
  virtual void unused_4() { unused_slot(); }   // eye to head
  virtual void unused_5() { unused_slot(); }   // time since the last vsync
  virtual void unused_6() { unused_slot(); }   // the D3D9 adapter
  virtual void unused_7() { unused_slot(); }   // the DXGI output
  virtual void unused_8() { unused_slot(); }   // the output device
  virtual void unused_9() { unused_slot(); }   // display on the desktop
  virtual void unused_10() { unused_slot(); }  // display visibility
  // Fills `count` poses, one per device index.
  virtual void get_device_to_absolute_tracking_pose(std::int32_t universe, float predicted_seconds, Pose* poses,
                                                    std::uint32_t count) = 0;  // 11
  virtual void unused_12() { unused_slot(); }                                  // seated zero pose
  virtual void unused_13() { unused_slot(); }                                  // raw zero pose
  virtual void unused_14() { unused_slot(); }                                  // sorted device indices
  virtual void unused_15() { unused_slot(); }                                  // activity level
  virtual void unused_16() { unused_slot(); }                                  // apply a transform
  virtual void unused_17() { unused_slot(); }                                  // device of a controller role
  virtual void unused_18() { unused_slot(); }                                  // controller role of a device
  virtual std::int32_t get_tracked_device_class(std::uint32_t device) = 0;     // 19
  virtual void unused_20() { unused_slot(); }                                  // device connected
  virtual bool get_bool_property(std::uint32_t device, std::int32_t property, std::int32_t* error) = 0;    // 21
  virtual float get_float_property(std::uint32_t device, std::int32_t property, std::int32_t* error) = 0;  // 22
  virtual void unused_23() { unused_slot(); }  // int32 property
  virtual void unused_24() { unused_slot(); }  // uint64 property
  virtual void unused_25() { unused_slot(); }  // matrix property
  virtual void unused_26() { unused_slot(); }  // array property
  // The length the value needs including its NUL (0 for an unknown device or property); the
  // value is written when it fits.
  virtual std::uint32_t get_string_property(std::uint32_t device, std::int32_t property, char* buffer,
                                            std::uint32_t size, std::int32_t* error) = 0;  // 27
  virtual void unused_28() { unused_slot(); }                                              // property error names
  // True when an event was copied; `size` must be sizeof(Event).
  virtual bool poll_next_event(Event* event, std::uint32_t size) = 0;  // 29
  virtual void unused_30() { unused_slot(); }                          // events with a pose
  virtual void unused_31() { unused_slot(); }                          // event type names
  virtual void unused_32() { unused_slot(); }                          // the hidden area mesh
  // False for an unknown device; `size` must be sizeof(ControllerState).
  virtual bool get_controller_state(std::uint32_t device, ControllerState* state, std::uint32_t size) = 0;  // 33

 protected:
  ~System() = default;
};

// IVRInput_010, slots 0 to 24 of its 32.
class Input {
 public:
  static constexpr const char* version = "IVRInput_010";
  virtual std::int32_t set_action_manifest_path(const char* path) = 0;                                           // 0
  virtual std::int32_t get_action_set_handle(const char* name, std::uint64_t* handle) = 0;                       // 1
  virtual std::int32_t get_action_handle(const char* name, std::uint64_t* handle) = 0;                           // 2
  virtual std::int32_t get_input_source_handle(const char* path, std::uint64_t* handle) = 0;                     // 3
  virtual std::int32_t update_action_state(ActiveActionSet* sets, std::uint32_t size, std::uint32_t count) = 0;  // 4
  virtual std::int32_t get_digital_action_data(std::uint64_t action, DigitalActionData* data, std::uint32_t size,
                                               std::uint64_t restrict_to_source) = 0;  // 5
  virtual void unused_6() { unused_slot(); }                                           // analog action data
  virtual void unused_7() { unused_slot(); }   // pose action data relative to now
  virtual void unused_8() { unused_slot(); }   // pose action data for the next frame
  virtual void unused_9() { unused_slot(); }   // skeletal action data
  virtual void unused_10() { unused_slot(); }  // dominant hand
  virtual void unused_11() { unused_slot(); }  // set the dominant hand
  virtual void unused_12() { unused_slot(); }  // bone count
  virtual void unused_13() { unused_slot(); }  // bone hierarchy
  virtual void unused_14() { unused_slot(); }  // bone name
  virtual void unused_15() { unused_slot(); }  // skeletal reference transforms
  virtual void unused_16() { unused_slot(); }  // skeletal tracking level
  virtual void unused_17() { unused_slot(); }  // skeletal bone data
  virtual void unused_18() { unused_slot(); }  // skeletal summary
  virtual void unused_19() { unused_slot(); }  // compressed bone data
  virtual void unused_20() { unused_slot(); }  // decompress bone data
  virtual void unused_21() { unused_slot(); }  // haptic vibration
  virtual void unused_22() { unused_slot(); }  // action origins
  virtual void unused_23() { unused_slot(); }  // origin's localized name
  virtual std::int32_t get_origin_tracked_device_info(std::uint64_t origin, OriginInfo* info,
                                                      std::uint32_t size) = 0;  // 24

 protected:
  ~Input() = default;
};

// IVRApplications_007, slots 0 to 11 of its 30.
class Applications {
 public:
  static constexpr const char* version = "IVRApplications_007";
  virtual std::int32_t add_application_manifest(const char* path, bool temporary) = 0;           // 0
  virtual void unused_1() { unused_slot(); }                                                     // remove a manifest
  virtual void unused_2() { unused_slot(); }                                                     // installed
  virtual void unused_3() { unused_slot(); }                                                     // application count
  virtual void unused_4() { unused_slot(); }                                                     // key by index
  virtual void unused_5() { unused_slot(); }                                                     // key by process
  virtual void unused_6() { unused_slot(); }                                                     // launch
  virtual void unused_7() { unused_slot(); }                                                     // launch a template
  virtual void unused_8() { unused_slot(); }                                                     // launch by MIME type
  virtual void unused_9() { unused_slot(); }                                                     // dashboard overlay
  virtual void unused_10() { unused_slot(); }                                                    // cancel a launch
  virtual std::int32_t identify_application(std::uint32_t process_id, const char* app_key) = 0;  // 11

 protected:
  ~Applications() = default;
};

// IVRSettings_003, slots 0 to 10 of its 11. Every error pointer may be null.
class Settings {
 public:
  static constexpr const char* version = "IVRSettings_003";
  virtual void unused_0() { unused_slot(); }                                                         // error names
  virtual void set_bool(const char* section, const char* key, bool value, std::int32_t* error) = 0;  // 1
  virtual void set_int32(const char* section, const char* key, std::int32_t value, std::int32_t* error) = 0;  // 2
  virtual void set_float(const char* section, const char* key, float value, std::int32_t* error) = 0;         // 3
  virtual void set_string(const char* section, const char* key, const char* value, std::int32_t* error) = 0;  // 4
  virtual bool get_bool(const char* section, const char* key, std::int32_t* error) = 0;                       // 5
  virtual std::int32_t get_int32(const char* section, const char* key, std::int32_t* error) = 0;              // 6
  virtual float get_float(const char* section, const char* key, std::int32_t* error) = 0;                     // 7
  // Writes the value with its NUL, cut to the buffer when it is longer: a value that fills the
  // whole buffer may have been cut.
  virtual void get_string(const char* section, const char* key, char* buffer, std::uint32_t size,
                          std::int32_t* error) = 0;  // 8
  virtual void unused_9() { unused_slot(); }         // remove a section
  virtual void remove_key_in_section(const char* section, const char* key, std::int32_t* error) = 0;  // 10

 protected:
  ~Settings() = default;
};

// IVRChaperone_004, slot 0 of its 9.
class Chaperone {
 public:
  static constexpr const char* version = "IVRChaperone_004";
  virtual std::int32_t get_calibration_state() = 0;  // 0

 protected:
  ~Chaperone() = default;
};

// IVRChaperoneSetup_006, slots 0 to 12 of its 20.
class ChaperoneSetup {
 public:
  static constexpr const char* version = "IVRChaperoneSetup_006";
  virtual bool commit_working_copy(std::int32_t config_file) = 0;                        // 0
  virtual void unused_1() { unused_slot(); }                                             // revert the working copy
  virtual void unused_2() { unused_slot(); }                                             // working play area size
  virtual void unused_3() { unused_slot(); }                                             // working play area rectangle
  virtual void unused_4() { unused_slot(); }                                             // working collision bounds
  virtual void unused_5() { unused_slot(); }                                             // live collision bounds
  virtual void unused_6() { unused_slot(); }                                             // working seated zero pose
  virtual void unused_7() { unused_slot(); }                                             // working standing zero pose
  virtual void set_working_play_area_size(float size_x, float size_z) = 0;               // 8
  virtual void set_working_collision_bounds_info(Quad* quads, std::uint32_t count) = 0;  // 9
  virtual void unused_10() { unused_slot(); }                                            // working perimeter
  virtual void unused_11() { unused_slot(); }                                            // seated zero pose
  virtual void set_working_standing_zero_pose_to_raw_tracking_pose(const Matrix34* pose) = 0;  // 12

 protected:
  ~ChaperoneSetup() = default;
};

// The driver mailbox through which the tracker-pairing driver is spoken to. It is not part of
// the runtime's published headers, so its layout is the one the pairing driver answers on and
// cannot be held against a public declaration.
class Mailbox {
 public:
  static constexpr const char* version = "IVRMailbox_001";
  virtual std::int32_t open(const char* name, std::uint64_t* handle) = 0;
  virtual std::int32_t close(std::uint64_t handle) = 0;
  virtual std::int32_t send(std::uint64_t handle, const char* to, const char* message) = 0;
  // 0 with *needed > 0: a message of *needed bytes (NUL included) was read into the buffer.
  virtual std::int32_t read(std::uint64_t handle, char* buffer, std::uint32_t size, std::uint32_t* needed) = 0;

 protected:
  ~Mailbox() = default;
};

// The exported entry points, resolved by name. The start call returns a token, not an error:
// the error comes back through its first argument.
extern "C" {
using InitFunction = std::uint32_t (*)(std::int32_t* error, std::int32_t application_type, const char* startup_info);
using GetInterfaceFunction = void* (*)(const char* version, std::int32_t* error);
using ShutdownFunction = void (*)();
}
inline constexpr const char* init_symbol = "VR_InitInternal2";
inline constexpr const char* get_interface_symbol = "VR_GetGenericInterface";
inline constexpr const char* shutdown_symbol = "VR_ShutdownInternal";

}  // namespace quorix::vr::api
