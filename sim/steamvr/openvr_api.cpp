// Simulated tracking runtime (libopenvr_api.so): the runtime's real binary interface, as
// src/vr/runtime_api.hpp declares it slot for slot, answered from a scene file, for tests and
// the demo. Slots nobody here calls abort; everything else answers with the runtime's own
// error codes and record layouts.
//
// Files, all beside the SteamVR copy this module is laid into (ROOT = two folders above it):
//   ROOT/sim_scene.json      the scene, re-read whenever it changes (layout below)
//   ROOT/sim_mailbox.log     one line per message sent to the driver mailbox: "<to> <text>"
//   ROOT/sim_chaperone.json  the last committed play area
//   ROOT/sim_init.log        one line per start call (VR_InitInternal2): "<error>"
//   LOCALAPPDATA/openvr/config/steamvr.vrsettings   the settings store
// The module answers only while the simulated vrserver.exe of its own folder runs (it holds a
// lock on vrserver.lock there); once it is gone, events report the quit.
//
// Scene:
//   init_error: N                      VR_InitInternal2 fails with N
//   chaperone_calibration: N           calibration state (default 2: not calibrated)
//   chaperone_commit_fails: true       CommitWorkingCopy answers false
//   quit: N                            raising the number delivers one quit event
//   events: [{seq, type, device, button}]   each delivered once, in order of seq
//   dongles: [{serial, connectedSerial}]    answered to discovery
//   pairable: [device]                 a start_pairing on a free dongle adds the first one
//   devices: [device]
// device: index, class, serial, model, programming_target, connected (true), valid (true),
//   position [x,y,z], yaw (degrees), orbit {radius, period} (seconds), battery, charging,
//   provides_battery, pressed and touched (button masks), actions (names pressed, e.g.
//   "trigger"), source (the input source path that reaches it), serial_error (the serial
//   cannot be read), property_error (no property can be read).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "vr/runtime_api.hpp"

namespace {

namespace fs = std::filesystem;
namespace api = quorix::vr::api;
using nlohmann::json;

// The mailbox is no published interface: these are the codes its driver answers with.
constexpr std::int32_t mailbox_invalid_handle = 2;
// read answers this when the next message plus its terminator exceeds the caller's size; the
// message stays queued.
constexpr std::int32_t mailbox_buffer_too_small = 8;

// The runtime's error pointers may be null.
void set_error(std::int32_t* error, std::int32_t value) {
  if (error) *error = value;
}

fs::path module_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&module_folder), &info) == 0 || !info.dli_fname) return {};
  return fs::path(info.dli_fname).parent_path();
}

// A missing or unreadable file gives an empty string, which the callers' non-throwing parses turn
// into a discarded value.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a sibling temporary file and then renames it over the target, so a reader sees either the
// old file or the new one, never a partial write. Returns false when the flush or the rename
// fails.
bool write_replacing(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".sim-tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  return !ec;
}

struct Device {
  json scene;
  std::uint32_t index = 0;
};

class Runtime {
 public:
  // Guards the scene, devices, inputs and pairing state. SimInput and SimMailbox keep their own
  // mutexes for their handles and queues.
  std::mutex mutex;
  fs::path folder = module_folder();
  fs::path root = folder.parent_path().parent_path();
  json scene = json::object();
  std::pair<ino_t, long long> scene_stamp{};
  // One slot per device index. A null slot means no device, which device() reports as null.
  std::vector<json> devices = std::vector<json>(api::max_devices, json());
  // Survives scene reloads and is placed after the scene's devices, so a paired tracker replaces a
  // scene device that has the same index.
  std::vector<json> added;  // trackers paired while running
  // Maps a dongle serial to the serial of the tracker paired through it; dongles() lays this over
  // the scene's list.
  std::map<std::string, std::string> dongle_partner;
  // Highest event seq already delivered. Scene events at or below it are skipped, even after the
  // scene is reloaded.
  long long delivered_seq = -1;
  // Last quit value delivered. VR_InitInternal2 aligns it with the scene, so a start does not see
  // an old quit.
  long long quit_seen = 0;
  // Makes the process-quit event, sent once the server is gone, a one-time event until the next
  // successful start.
  bool quit_reported = false;
  // Set by a successful commit and cleared by every new scene, so a replaced scene starts
  // uncalibrated again.
  bool calibrated_by_commit = false;
  // Start of the clock that drives orbiting devices.
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

  // Treats the server as running when a shared non-blocking lock on vrserver.lock cannot be taken.
  // A missing file, or a lock that is granted, both read as not running.
  bool server_running() const {
    int fd = ::open((folder / "vrserver.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }

  // A scene is replaced by renaming a new file over it: a new inode tells a change even
  // within the clock's granularity.
  void refresh() {
    struct stat st {};
    if (::stat((root / "sim_scene.json").c_str(), &st) != 0) return;
    const std::pair<ino_t, long long> stamp{st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    if (stamp == scene_stamp) return;
    scene_stamp = stamp;
    json parsed = json::parse(read_text(root / "sim_scene.json"), nullptr, false);
    if (!parsed.is_object()) return;  // a half-written scene: keep the last one
    scene = std::move(parsed);
    calibrated_by_commit = false;  // a new scene is a new room
    // Rebuilds devices and inputs from the new scene plus the trackers paired so far.
    place_devices();
  }

  // What the input calls need per device, kept apart from the JSON so that the launcher's
  // per-source action reads stay cheap.
  struct DeviceInput {
    std::string source;
    std::vector<std::string> actions;
  };
  std::vector<DeviceInput> inputs = std::vector<DeviceInput>(api::max_devices);
  // False when no placed device names an action, which lets get_digital_action_data answer at
  // once.
  bool any_actions = false;

  // Clears every slot, then places the scene's devices and then the paired ones. A device without
  // an index in 0..max_devices-1 is dropped. When two share an index the later one wins, e.g. a
  // paired tracker at index 3 replaces the scene's device 3.
  void place_devices() {
    devices.assign(api::max_devices, json());
    inputs.assign(api::max_devices, DeviceInput{});
    any_actions = false;
    auto place = [&](const json& d) {
      if (!d.is_object()) return;
      const auto index = d.value("index", -1);
      if (index < 0 || index >= static_cast<int>(api::max_devices)) return;
      const auto i = static_cast<std::size_t>(index);
      devices[i] = d;
      inputs[i].source = d.value("source", "");
      for (const auto& a : d.value("actions", json::array()))
        if (a.is_string()) inputs[i].actions.push_back(a.get<std::string>());
      any_actions = any_actions || !inputs[i].actions.empty();
    };
    for (const auto& d : scene.value("devices", json::array())) place(d);
    for (const auto& d : added) place(d);
  }

  const json* device(std::uint32_t index) const {
    if (index >= api::max_devices || devices[index].is_null()) return nullptr;
    return &devices[index];
  }

  // Seconds since this runtime was built, as a steady clock; orbits are computed from it.
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count(); }
};

Runtime& runtime() {
  static Runtime r;
  return r;
}

// A copy of the scene's dongle list with connectedSerial set on each dongle paired at runtime.
// Non-object entries are dropped.
json dongles(Runtime& r) {
  json list = json::array();
  for (auto d : r.scene.value("dongles", json::array())) {
    if (!d.is_object()) continue;
    if (auto p = r.dongle_partner.find(d.value("serial", "")); p != r.dongle_partner.end())
      d["connectedSerial"] = p->second;
    list.push_back(d);
  }
  return list;
}

class SimSystem final : public api::System {
 public:
  // Fills count poses by device index and zeroes each first, so an absent device reads as
  // disconnected and invalid.
  void get_device_to_absolute_tracking_pose(std::int32_t, float, api::Pose* poses, std::uint32_t count) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    r.refresh();
    const double t = r.seconds();
    for (std::uint32_t i = 0; i < count; ++i) {
      api::Pose& p = poses[i];
      p = {};
      const json* d = r.device(i);
      if (!d) continue;
      p.device_connected = d->value("connected", true);
      p.pose_valid = p.device_connected && d->value("valid", true);
      // A position with fewer than three numbers leaves the missing axes at 0.
      const auto position = d->value("position", std::vector<double>{0, 0, 0});
      double x = position.size() > 0 ? position[0] : 0, y = position.size() > 1 ? position[1] : 0,
             z = position.size() > 2 ? position[2] : 0;
      double yaw = d->value("yaw", 0.0) * M_PI / 180.0;
      if (d->contains("orbit")) {
        const auto& o = (*d)["orbit"];
        // The device circles its base position in the x-z plane with angle 2π·t/period. E.g.
        // period 4 s at t = 1 s gives a quarter turn: z grows by the radius, x is unchanged, and
        // the device turns with the angle. Periods under 0.1 s are raised to 0.1.
        const double angle = 2 * M_PI * t / std::max(0.1, o.value("period", 4.0));
        x += o.value("radius", 0.5) * std::cos(angle);
        z += o.value("radius", 0.5) * std::sin(angle);
        yaw += angle;
      }
      const double c = std::cos(yaw), s = std::sin(yaw);
      // Rotation by yaw about the vertical y axis, with the position in the last column.
      const double m[3][4] = {{c, 0, s, x}, {0, 1, 0, y}, {-s, 0, c, z}};
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) p.device_to_absolute.m[row][col] = static_cast<float>(m[row][col]);
      p.tracking_result = p.pose_valid ? 200 : 1;
    }
  }

  std::int32_t get_tracked_device_class(std::uint32_t device) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    const json* d = r.device(device);
    // An absent device reports class_invalid; a present device without a class reports 0.
    return d ? d->value("class", 0) : api::class_invalid;
  }

  // Serial, model and programming target map to scene members. Any other property, a device
  // flagged property_error or serial_error, or a missing member answers property_unknown.
  std::uint32_t get_string_property(std::uint32_t device, std::int32_t property, char* buffer, std::uint32_t size,
                                    std::int32_t* error) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    const json* d = r.device(device);
    const char* member = property == api::prop_serial_number        ? "serial"
                         : property == api::prop_model_number       ? "model"
                         : property == api::prop_programming_target ? "programming_target"
                                                                    : nullptr;
    if (!d) {
      set_error(error, api::property_invalid_device);
      return 0;
    }
    if (!member || d->value("property_error", false) ||
        (property == api::prop_serial_number && d->value("serial_error", false)) || !d->contains(member)) {
      set_error(error, api::property_unknown);
      return 0;
    }
    const std::string value = (*d)[member].get<std::string>();
    // Includes the terminator, e.g. serial "ABC12" needs 6. It is returned even when the buffer is
    // too small, so the caller can retry with that size.
    const auto needed = static_cast<std::uint32_t>(value.size() + 1);
    if (needed > size || !buffer) {
      set_error(error, api::property_buffer_too_small);
      return needed;
    }
    std::memcpy(buffer, value.c_str(), needed);
    if (error) *error = 0;
    return needed;
  }

  float get_float_property(std::uint32_t device, std::int32_t property, std::int32_t* error) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    const json* d = r.device(device);
    if (!d) {
      set_error(error, api::property_invalid_device);
      return 0;
    }
    // Only the battery percentage is answered, taken straight from the "battery" member.
    if (property != api::prop_battery_percentage || d->value("property_error", false) || !d->contains("battery")) {
      set_error(error, api::property_unknown);
      return 0;
    }
    if (error) *error = 0;
    return (*d)["battery"].get<float>();
  }

  bool get_bool_property(std::uint32_t device, std::int32_t property, std::int32_t* error) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    const json* d = r.device(device);
    // Charging and battery-status support map to "charging" and "provides_battery"; any other
    // property answers property_unknown.
    const char* member = property == api::prop_is_charging               ? "charging"
                         : property == api::prop_provides_battery_status ? "provides_battery"
                                                                         : nullptr;
    if (!d) {
      set_error(error, api::property_invalid_device);
      return false;
    }
    if (!member || d->value("property_error", false) || !d->contains(member)) {
      set_error(error, api::property_unknown);
      return false;
    }
    if (error) *error = 0;
    return (*d)[member].get<bool>();
  }

  // A size other than the event's own fails without touching the event. Checks run in order. Once
  // the server is gone, one process-quit event is reported and then nothing. Otherwise a raised
  // quit value gives one quit event. Otherwise comes the scene event with the smallest seq above
  // delivered_seq: seqs 5, 2, 9 are delivered as 2, then 5, then 9.
  bool poll_next_event(api::Event* event, std::uint32_t size) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    if (size != sizeof(api::Event)) return false;
    *event = {};
    if (!r.server_running()) {
      if (r.quit_reported) return false;
      r.quit_reported = true;
      event->type = api::event_process_quit;
      return true;
    }
    r.refresh();
    if (const long long quit = r.scene.value("quit", 0LL); quit > r.quit_seen) {
      r.quit_seen = quit;
      event->type = api::event_quit;
      return true;
    }
    const json events = r.scene.value("events", json::array());
    const json* next = nullptr;
    for (const auto& e : events) {
      if (!e.is_object()) continue;
      const long long seq = e.value("seq", -1LL);
      if (seq > r.delivered_seq && (!next || seq < next->value("seq", -1LL))) next = &e;
    }
    if (!next) return false;
    r.delivered_seq = next->value("seq", -1LL);
    event->type = next->value("type", 0u);
    event->device_index = next->value("device", 0u);
    event->data.controller.button = next->value("button", 0u);
    return true;
  }

  // Button masks come straight from pressed and touched. An absent device answers false with a
  // zeroed state.
  bool get_controller_state(std::uint32_t device, api::ControllerState* state, std::uint32_t size) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    if (size != sizeof(api::ControllerState)) return false;
    *state = {};
    const json* d = r.device(device);
    if (!d) return false;
    state->buttons_pressed = d->value("pressed", 0ull);
    state->buttons_touched = d->value("touched", 0ull);
    return true;
  }
};

class SimInput final : public api::Input {
 public:
  // Only checks that the path names a regular file; the file's contents are not read.
  std::int32_t set_action_manifest_path(const char* path) override {
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? api::input_ok : api::input_name_not_found;
  }
  std::int32_t get_action_set_handle(const char* name, std::uint64_t* handle) override { return lookup(name, handle); }
  std::int32_t get_action_handle(const char* name, std::uint64_t* handle) override { return lookup(name, handle); }
  std::int32_t get_input_source_handle(const char* path, std::uint64_t* handle) override {
    return lookup(path, handle);
  }
  // Accepts any action set whose record size matches; the action state is read live from the
  // scene, not stored at update time.
  std::int32_t update_action_state(api::ActiveActionSet*, std::uint32_t size, std::uint32_t) override {
    return size == sizeof(api::ActiveActionSet) ? api::input_ok : api::input_invalid_param;
  }

  // The first device by index that lists the action's short name makes the action active and
  // pressed, with origin 0x1000 plus that index; otherwise the action reads inactive. With a
  // source handle, only devices whose source string equals that handle's name count.
  std::int32_t get_digital_action_data(std::uint64_t action, api::DigitalActionData* data, std::uint32_t size,
                                       std::uint64_t restrict_to_source) override {
    if (size != sizeof(api::DigitalActionData)) return api::input_invalid_param;
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    *data = {};
    if (!r.any_actions) return 0;
    const std::string name = name_of(action);
    // E.g. "/actions/main/in/trigger" gives "trigger". A name without a slash is used whole, since
    // npos + 1 wraps to 0. An unknown handle gives an empty name.
    const std::string short_name = name.substr(name.rfind('/') + 1);
    const std::string source = restrict_to_source ? name_of(restrict_to_source) : "";
    for (std::uint32_t i = 0; i < api::max_devices; ++i) {
      const auto& in = r.inputs[i];
      if (restrict_to_source && in.source != source) continue;
      if (std::find(in.actions.begin(), in.actions.end(), short_name) == in.actions.end()) continue;
      data->active = true;
      data->state = true;
      data->active_origin = 0x1000 + i;
      return 0;
    }
    return 0;
  }

  // Reverses the origin encoding: origin 0x1003 gives device 3. Origins below 0x1000 are invalid.
  std::int32_t get_origin_tracked_device_info(std::uint64_t origin, api::OriginInfo* info,
                                              std::uint32_t size) override {
    if (size != sizeof(api::OriginInfo)) return api::input_invalid_param;
    if (origin < 0x1000) return api::input_invalid_handle;
    *info = {};
    info->device_index = static_cast<std::uint32_t>(origin - 0x1000);
    return 0;
  }

 private:
  // Handles are handed out from 1 in order of first request, and the same string always yields the
  // same handle. Action sets, actions and sources share one numbering.
  std::int32_t lookup(const char* name, std::uint64_t* handle) {
    std::lock_guard lock(mutex_);
    auto [it, added] = handles_.try_emplace(name, handles_.size() + 1);
    *handle = it->second;
    return 0;
  }
  // Linear reverse search; 0 or an unknown handle gives the empty string.
  std::string name_of(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, h] : handles_)
      if (h == handle) return name;
    return {};
  }
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> handles_;
};

class SimApplications final : public api::Applications {
 public:
  // Registration only checks that the manifest file exists.
  std::int32_t add_application_manifest(const char* path, bool) override {
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? api::application_ok : api::application_invalid_manifest;
  }
  std::int32_t identify_application(std::uint32_t, const char* key) override {
    // Any non-empty key is accepted.
    return key && *key ? api::application_ok : api::application_unknown;
  }
};

class SimSettings final : public api::Settings {
 public:
  bool get_bool(const char* section, const char* key, std::int32_t* error) override {
    // On any error, value returns a fallback of the requested kind, so these conversions never
    // meet a value of the wrong kind.
    return value(section, key, error, json::value_t::boolean).get<bool>();
  }
  std::int32_t get_int32(const char* section, const char* key, std::int32_t* error) override {
    return value(section, key, error, json::value_t::number_integer).get<std::int32_t>();
  }
  float get_float(const char* section, const char* key, std::int32_t* error) override {
    return value(section, key, error, json::value_t::number_float).get<float>();
  }
  void get_string(const char* section, const char* key, char* buffer, std::uint32_t size,
                  std::int32_t* error) override {
    const json v = value(section, key, error, json::value_t::string);
    const std::string text = v.is_string() ? v.get<std::string>() : "";
    // With no room nothing is written, but the error set by the lookup remains.
    if (size == 0 || !buffer) return;
    // Cut to the buffer, as the runtime does: it has no error for a buffer too small.
    const std::size_t kept = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
  }
  void set_bool(const char* section, const char* key, bool v, std::int32_t* error) override {
    store(section, key, v, error);
  }
  void set_int32(const char* section, const char* key, std::int32_t v, std::int32_t* error) override {
    store(section, key, v, error);
  }
  void set_float(const char* section, const char* key, float v, std::int32_t* error) override {
    store(section, key, v, error);
  }
  void set_string(const char* section, const char* key, const char* v, std::int32_t* error) override {
    store(section, key, std::string(v), error);
  }
  // A missing section or key is not an error; the file is still rewritten.
  void remove_key_in_section(const char* section, const char* key, std::int32_t* error) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    json all;
    if (!load(all, error)) return;
    if (all.contains(section) && all[section].is_object()) all[section].erase(key);
    save(all, error);
  }

 private:
  // The store lives under LOCALAPPDATA. When that is unset, the path is taken relative to the
  // working directory.
  static fs::path file() {
    const char* local = std::getenv("LOCALAPPDATA");
    return fs::path(local ? local : "") / "openvr" / "config" / "steamvr.vrsettings";
  }
  // A missing store reads as empty and succeeds. A store that does not parse to an object fails
  // with settings_json_parse_failed and is left untouched.
  static bool load(json& all, std::int32_t* error) {
    std::error_code ec;
    if (!fs::exists(file(), ec)) {
      all = json::object();
      return true;
    }
    all = json::parse(read_text(file()), nullptr, false);
    if (!all.is_object()) {
      set_error(error, api::settings_json_parse_failed);
      return false;
    }
    return true;
  }
  // Creates the config folders first, then writes the whole store indented by three spaces. The
  // error reports whether the replacing write succeeded.
  static void save(const json& all, std::int32_t* error) {
    std::error_code ec;
    fs::create_directories(file().parent_path(), ec);
    set_error(error, write_replacing(file(), all.dump(3)) ? api::settings_ok : api::settings_write_failed);
  }
  // Errors are checked in order: the store fails to parse, then the section or key is absent
  // (unset_has_no_default), then the value has the wrong kind (read_failed). Integer and float
  // reads both accept any number.
  static json value(const char* section, const char* key, std::int32_t* error, json::value_t type) {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    json all;
    set_error(error, api::settings_ok);
    const json fallback = type == json::value_t::boolean  ? json(false)
                          : type == json::value_t::string ? json("")
                                                          : json(0);
    if (!load(all, error)) return fallback;
    if (!all.contains(section) || !all[section].is_object() || !all[section].contains(key)) {
      set_error(error, api::settings_unset_has_no_default);
      return fallback;
    }
    const json& v = all[section][key];
    const bool fits = type == json::value_t::string    ? v.is_string()
                      : type == json::value_t::boolean ? v.is_boolean()
                                                       : v.is_number();
    if (!fits) {
      set_error(error, api::settings_read_failed);
      return fallback;
    }
    return v;
  }
  // Reads, changes and writes the whole file under the runtime lock, so setters in this process do
  // not lose each other's keys. A section that is not an object is replaced.
  static void store(const char* section, const char* key, const json& v, std::int32_t* error) {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    json all;
    if (!load(all, error)) return;
    if (!all.contains(section) || !all[section].is_object()) all[section] = json::object();
    all[section][key] = v;
    save(all, error);
  }
};

class SimChaperone final : public api::Chaperone {
 public:
  std::int32_t get_calibration_state() override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    r.refresh();
    // A successful commit reports OK until the scene is replaced; otherwise the scene's value is
    // returned, 2 when unset.
    return r.calibrated_by_commit ? api::chaperone_calibration_ok : r.scene.value("chaperone_calibration", 2);
  }
};

class SimChaperoneSetup final : public api::ChaperoneSetup {
 public:
  void set_working_standing_zero_pose_to_raw_tracking_pose(const api::Matrix34* pose) override {
    // The working copy lives only in this object until commit, and each setter replaces its own
    // member. This one stores the 3x4 matrix as three rows of four floats.
    working_["zero_pose"] = json::array();
    for (const auto& row : pose->m) working_["zero_pose"].push_back(std::vector<float>(row, row + 4));
  }
  void set_working_play_area_size(float x, float z) override { working_["play_area"] = {x, z}; }
  void set_working_collision_bounds_info(api::Quad* quads, std::uint32_t count) override {
    working_["walls"] = json::array();
    for (std::uint32_t i = 0; i < count; ++i) {
      json quad = json::array();
      // Each wall is kept as its list of corners, each corner as [x, y, z].
      for (const auto& c : quads[i].corners) quad.push_back({c.v[0], c.v[1], c.v[2]});
      working_["walls"].push_back(quad);
    }
  }
  // Only the live config can be committed, and the scene can force a failure. The counter is read
  // from the last written file, so a file with commits 2 makes this commit 3. A failed write
  // leaves calibration unchanged.
  bool commit_working_copy(std::int32_t config_file) override {
    auto& r = runtime();
    std::lock_guard lock(r.mutex);
    r.refresh();
    if (config_file != api::chaperone_config_live || r.scene.value("chaperone_commit_fails", false)) return false;
    working_["commits"] = read_commits(r) + 1;
    if (!write_replacing(r.root / "sim_chaperone.json", working_.dump(2))) return false;
    r.calibrated_by_commit = true;
    return true;
  }

 private:
  // A missing or malformed file counts as zero commits.
  static int read_commits(Runtime& r) {
    const json last = json::parse(read_text(r.root / "sim_chaperone.json"), nullptr, false);
    return last.is_object() ? last.value("commits", 0) : 0;
  }
  json working_ = json::object();
};

class SimMailbox final : public api::Mailbox {
 public:
  // Handles rise from 1 and are never reused. The name is the address whose queue read drains.
  std::int32_t open(const char* name, std::uint64_t* handle) override {
    std::lock_guard lock(mutex_);
    *handle = next_++;
    names_[*handle] = name;
    return 0;
  }
  std::int32_t close(std::uint64_t handle) override {
    std::lock_guard lock(mutex_);
    return names_.erase(handle) ? 0 : mailbox_invalid_handle;
  }
  // Takes its own lock, then the runtime lock. Every message is logged, whatever its target. Only
  // JSON objects sent to lighthouse_pairing are acted on: discovery queues a reply, and
  // start_pairing pairs a tracker.
  std::int32_t send(std::uint64_t handle, const char* to, const char* message) override {
    std::lock_guard lock(mutex_);
    if (!names_.contains(handle)) return mailbox_invalid_handle;
    auto& r = runtime();
    std::lock_guard runtime_lock(r.mutex);
    r.refresh();
    {
      std::ofstream log(r.root / "sim_mailbox.log", std::ios::app);
      log << to << ' ' << message << '\n';
    }
    const json m = json::parse(message, nullptr, false);
    if (std::string(to) != "lighthouse_pairing" || !m.is_object()) return 0;
    const std::string type = m.value("type", "");
    if (type == "discover_dongles") {
      // The reply is queued under the returnAddress name, so only a mailbox opened under that name
      // reads it.
      inbox_[m.value("returnAddress", "")].push_back(
          json{{"type", "discover_dongles_response"}, {"dongles", dongles(r)}}.dump());
    } else if (type == "start_pairing") {
      pair(r, m.value("serial", ""));
    }
    return 0;
  }
  // One message per call, oldest first; needed includes the terminator. An empty queue answers 0
  // with needed 0. A buffer that is too small leaves the message queued.
  std::int32_t read(std::uint64_t handle, char* buffer, std::uint32_t size, std::uint32_t* needed) override {
    std::lock_guard lock(mutex_);
    *needed = 0;
    auto name = names_.find(handle);
    if (name == names_.end()) return mailbox_invalid_handle;
    auto& queue = inbox_[name->second];
    if (queue.empty()) return 0;
    const std::string& next = queue.front();
    *needed = static_cast<std::uint32_t>(next.size() + 1);
    if (*needed > size) return mailbox_buffer_too_small;
    std::memcpy(buffer, next.c_str(), next.size() + 1);
    queue.pop_front();
    return 0;
  }

 private:
  // Finds the named dongle and, if it has no partner, adds the next pairable tracker in list
  // order: with two pairable and one already added, the second is added. A partnered dongle, an
  // unknown serial or an exhausted list adds nothing.
  static void pair(Runtime& r, const std::string& dongle) {
    for (const auto& d : dongles(r)) {
      if (d.value("serial", "") != dongle || !d.value("connectedSerial", "").empty()) continue;
      const json pairable = r.scene.value("pairable", json::array());
      if (r.added.size() >= pairable.size()) return;
      const json tracker = pairable[r.added.size()];
      r.added.push_back(tracker);
      r.dongle_partner[dongle] = tracker.value("serial", "");
      r.place_devices();
      return;
    }
  }
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::string> names_;
  std::map<std::string, std::deque<std::string>> inbox_;
};

// One object per interface, handed out by VR_GetGenericInterface for the life of the process.
SimSystem sim_system;
SimInput sim_input;
SimApplications sim_applications;
SimSettings sim_settings;
SimChaperone sim_chaperone;
SimChaperoneSetup sim_chaperone_setup;
SimMailbox sim_mailbox;

}  // namespace

// Clears the stamp to force a scene re-read, then takes init_error from the scene. With none set,
// a server that is not running fails with init_no_server_for_background_app. Every outcome is
// logged. A success clears the quit report and aligns quit_seen, so only later raises deliver a
// quit.
extern "C" __attribute__((visibility("default"))) std::uint32_t VR_InitInternal2(std::int32_t* error, std::int32_t,
                                                                                 const char*) {
  auto& r = runtime();
  std::lock_guard lock(r.mutex);
  r.scene_stamp = {};
  r.refresh();
  *error = r.scene.value("init_error", 0);
  if (*error == 0 && !r.server_running()) *error = api::init_no_server_for_background_app;
  {
    std::ofstream log(r.root / "sim_init.log", std::ios::app);
    log << *error << '\n';
  }
  if (*error != 0) return 0;
  r.quit_reported = false;
  r.quit_seen = r.scene.value("quit", 0LL);
  return 1;
}

// The requested version string must equal an interface's version exactly; anything else gives null
// and init_interface_not_found.
extern "C" __attribute__((visibility("default"))) void* VR_GetGenericInterface(const char* version,
                                                                               std::int32_t* error) {
  *error = 0;
  const std::string v = version ? version : "";
  if (v == api::System::version) return &sim_system;
  if (v == api::Input::version) return &sim_input;
  if (v == api::Applications::version) return &sim_applications;
  if (v == api::Settings::version) return &sim_settings;
  if (v == api::Chaperone::version) return &sim_chaperone;
  if (v == api::ChaperoneSetup::version) return &sim_chaperone_setup;
  if (v == api::Mailbox::version) return &sim_mailbox;
  *error = api::init_interface_not_found;
  return nullptr;
}

// Keeps all state, so a later start reuses the same runtime object.
extern "C" __attribute__((visibility("default"))) void VR_ShutdownInternal() {}
