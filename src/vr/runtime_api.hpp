#pragma once
// The tracking runtime as the launcher calls it: three exported entry points and interfaces
// requested by version string. The layouts are this launcher's own; the simulated runtime in
// sim/steamvr implements them, and a module for real hardware would adapt to them. Only the
// ids (device classes, properties, events, buttons, error codes) follow the runtime's numbering,
// since settings files and drivers speak in them.
#include <cstdint>

namespace quorix::vr::api {

inline constexpr std::uint32_t max_devices = 64;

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

inline constexpr std::int32_t application_background = 3;
// A settings string read whose buffer cannot hold the value.
inline constexpr std::int32_t settings_error_buffer_too_small = 6;
inline constexpr std::int32_t universe_standing = 1;
inline constexpr std::int32_t chaperone_calibration_ok = 1;
inline constexpr std::int32_t chaperone_config_live = 1;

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

// 64 bytes, as the event call is made with.
struct Event {
  std::uint32_t type;
  std::uint32_t device_index;
  float age_seconds;
  std::uint32_t button;
  std::uint8_t reserved[48];
};
static_assert(sizeof(Event) == 64);

// 64 bytes, as the controller-state call is made with.
struct ControllerState {
  std::uint32_t packet_number;
  std::uint32_t reserved0;
  std::uint64_t buttons_pressed;
  std::uint64_t buttons_touched;
  float axes[10];
};
static_assert(sizeof(ControllerState) == 64);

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

class System {
 public:
  static constexpr const char* version = "IVRSystem_022";
  virtual void get_device_to_absolute_tracking_pose(std::int32_t universe, float predicted_seconds, Pose* poses,
                                                    std::uint32_t count) = 0;
  virtual std::int32_t get_tracked_device_class(std::uint32_t device) = 0;
  // The length the value needs including its NUL (0 on error); the value is written when it fits.
  virtual std::uint32_t get_string_property(std::uint32_t device, std::int32_t property, char* buffer,
                                            std::uint32_t size, std::int32_t* error) = 0;
  virtual float get_float_property(std::uint32_t device, std::int32_t property, std::int32_t* error) = 0;
  virtual bool get_bool_property(std::uint32_t device, std::int32_t property, std::int32_t* error) = 0;
  virtual bool poll_next_event(Event* event, std::uint32_t size) = 0;
  virtual bool get_controller_state(std::uint32_t device, ControllerState* state, std::uint32_t size) = 0;

 protected:
  ~System() = default;
};

class Input {
 public:
  static constexpr const char* version = "IVRInput_010";
  virtual std::int32_t set_action_manifest_path(const char* path) = 0;
  virtual std::int32_t get_action_set_handle(const char* name, std::uint64_t* handle) = 0;
  virtual std::int32_t get_action_handle(const char* name, std::uint64_t* handle) = 0;
  virtual std::int32_t get_input_source_handle(const char* path, std::uint64_t* handle) = 0;
  virtual std::int32_t update_action_state(ActiveActionSet* sets, std::uint32_t size, std::uint32_t count) = 0;
  virtual std::int32_t get_digital_action_data(std::uint64_t action, DigitalActionData* data, std::uint32_t size,
                                               std::uint64_t restrict_to_source) = 0;
  virtual std::int32_t get_origin_tracked_device_info(std::uint64_t origin, OriginInfo* info, std::uint32_t size) = 0;

 protected:
  ~Input() = default;
};

class Applications {
 public:
  static constexpr const char* version = "IVRApplications_007";
  virtual std::int32_t add_application_manifest(const char* path, bool temporary) = 0;
  virtual std::int32_t identify_application(std::uint32_t process_id, const char* app_key) = 0;

 protected:
  ~Applications() = default;
};

class Settings {
 public:
  static constexpr const char* version = "IVRSettings_003";
  virtual bool get_bool(const char* section, const char* key, std::int32_t* error) = 0;
  virtual std::int32_t get_int32(const char* section, const char* key, std::int32_t* error) = 0;
  virtual float get_float(const char* section, const char* key, std::int32_t* error) = 0;
  // Writes the value with its NUL when it fits; *error tells a value too long for the buffer.
  virtual void get_string(const char* section, const char* key, char* buffer, std::uint32_t size,
                          std::int32_t* error) = 0;
  virtual void set_bool(const char* section, const char* key, bool value, std::int32_t* error) = 0;
  virtual void set_int32(const char* section, const char* key, std::int32_t value, std::int32_t* error) = 0;
  virtual void set_float(const char* section, const char* key, float value, std::int32_t* error) = 0;
  virtual void set_string(const char* section, const char* key, const char* value, std::int32_t* error) = 0;
  virtual void remove_key_in_section(const char* section, const char* key, std::int32_t* error) = 0;

 protected:
  ~Settings() = default;
};

class Chaperone {
 public:
  static constexpr const char* version = "IVRChaperone_004";
  virtual std::int32_t get_calibration_state() = 0;

 protected:
  ~Chaperone() = default;
};

class ChaperoneSetup {
 public:
  static constexpr const char* version = "IVRChaperoneSetup_006";
  virtual void set_working_standing_zero_pose_to_raw_tracking_pose(const Matrix34* pose) = 0;
  virtual void set_working_play_area_size(float size_x, float size_z) = 0;
  virtual void set_working_collision_bounds_info(const Quad* quads, std::uint32_t count) = 0;
  virtual bool commit_working_copy(std::int32_t config_file) = 0;

 protected:
  ~ChaperoneSetup() = default;
};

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

// The exported entry points, resolved by name.
extern "C" {
using InitFunction = std::intptr_t (*)(std::int32_t* error, std::int32_t application_type, const char* startup_info);
using GetInterfaceFunction = void* (*)(const char* version, std::int32_t* error);
using ShutdownFunction = void (*)();
}
inline constexpr const char* init_symbol = "VR_InitInternal2";
inline constexpr const char* get_interface_symbol = "VR_GetGenericInterface";
inline constexpr const char* shutdown_symbol = "VR_ShutdownInternal";

}  // namespace quorix::vr::api
