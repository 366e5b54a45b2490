// A client of the simulated runtime that knows nothing of the launcher's declarations: it
// calls the runtime as its published header lays it out, by slot number, with records read
// and written at the byte offsets the runtime was built with on Linux (the 4-byte packed
// event and controller records included). What it reads must be the scene.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "vr_sim.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::json;

using Init = std::uint32_t (*)(std::int32_t* error, std::int32_t type, const char* startup_info);
using GetInterface = void* (*)(const char* version, std::int32_t* error);
using Shutdown = void (*)();

// Calls slot `slot` of an interface: on this ABI a method is a function taking the object first.
template <class Result, class... Args>
Result call(void* object, int slot, Args... args) {
  // The object's first word points at its table of functions, and slot indexes that table.
  void** table = *static_cast<void***>(object);
  // Argument types are passed as deduced, so callers spell them (2u, 64u, casts to void*) to match
  // the slot's own parameter types exactly.
  return reinterpret_cast<Result (*)(void*, Args...)>(table[slot])(object, args...);
}

// Reads a T at a byte offset through memcpy, which works at any alignment; the packed records put
// 8-byte masks at offsets 4 and 12.
template <class T>
T at(const unsigned char* record, std::size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

class VrRawClient : public quorix::test::VrSandbox {
 protected:
  // Loads the runtime from the sandbox's SteamVR tree and keeps it in library_ while the looked-up
  // pointers are in use, then opens a session. Each test starts the server first.
  void open_runtime() {
    auto library = quorix::platform::DynamicLibrary::open(steamvr_root() / "bin" / "win64" /
                                                          quorix::platform::DynamicLibrary::file_name("openvr_api"));
    ASSERT_TRUE(library) << library.error();
    library_.emplace(std::move(*library));
    auto init = library_->function<Init>("VR_InitInternal2");
    get_interface_ = library_->function<GetInterface>("VR_GetGenericInterface");
    // Shutdown is looked up here as well, so TearDown can call it without checking again.
    ASSERT_TRUE(init && get_interface_ && library_->function<Shutdown>("VR_ShutdownInternal"));
    // Starts at -1 so that a call which never writes the error fails the check.
    std::int32_t error = -1;
    init(&error, 3, nullptr);  // a background application
    ASSERT_EQ(error, 0);
  }
  void* interface(const char* version) {
    std::int32_t error = -1;
    void* found = get_interface_(version, &error);
    EXPECT_EQ(error, 0) << version;
    return found;
  }
  void TearDown() override {
    // The session is shut down before reset unloads the library, and both happen before the
    // sandbox's own teardown.
    if (library_) library_->function<Shutdown>("VR_ShutdownInternal")();
    library_.reset();
    VrSandbox::TearDown();
  }

  std::optional<quorix::platform::DynamicLibrary> library_;
  GetInterface get_interface_ = nullptr;
};

TEST_F(VrRawClient, ReadsTrackersButtonsBatteryAndBaseStationsThroughTheRuntimesSlots) {
  scene({{"devices",
          {{{"index", 0}, {"class", 1}, {"serial", "HMD"}},
           {{"index", 2},
            {"class", 3},
            {"serial", "LHR-RAW"},
            {"position", {1.5, 0.25, -2.0}},
            {"battery", 0.5},
            {"charging", true},
            {"pressed", (1ull << 33) | (1ull << 2)},
            {"touched", 1ull << 32}},
           {{"index", 5}, {"class", 4}, {"serial", "LHB-RAW"}, {"model", "Valve SR Imp"}}}},
         {"events", {{{"seq", 1}, {"type", 200}, {"device", 2}, {"button", 33}}}}});
  start_vrserver();
  open_runtime();
  void* system = interface("IVRSystem_022");
  ASSERT_NE(system, nullptr);

  std::vector<std::int32_t> classes;
  // Slot 19 is asked the class of each of 64 indices. Indices absent from the scene give 0, as
  // index 1 shows.
  for (std::uint32_t i = 0; i < 64; ++i) classes.push_back(call<std::int32_t>(system, 19, i));
  EXPECT_EQ(classes[0], 1);
  EXPECT_EQ(classes[2], 3);
  EXPECT_EQ(classes[5], 4);
  EXPECT_EQ(classes[1], 0);

  // Yields the string only when the runtime reports a non-zero size and no error; otherwise it
  // yields empty and leaves error as the runtime set it.
  auto string_property = [&](std::uint32_t device, std::int32_t property, std::int32_t& error) {
    std::array<char, 64> buffer{};
    error = -1;
    const auto needed = call<std::uint32_t>(system, 27, device, property, buffer.data(),
                                            static_cast<std::uint32_t>(buffer.size()), &error);
    return needed > 0 && error == 0 ? std::string(buffer.data()) : std::string();
  };
  std::int32_t error = -1;
  // Property 1002 answers the scene's serials, and 1001 answers its model.
  EXPECT_EQ(string_property(2, 1002, error), "LHR-RAW");
  EXPECT_EQ(string_property(5, 1002, error), "LHB-RAW");
  EXPECT_EQ(string_property(5, 1001, error), "Valve SR Imp");
  EXPECT_EQ(string_property(2, 1028, error), "");
  EXPECT_EQ(error, 4);  // an unknown property
  EXPECT_EQ(string_property(9, 1002, error), "");
  EXPECT_EQ(error, 5);  // no such device
  std::array<char, 4> small{};
  error = -1;
  // The return is the size needed, so a caller can retry with 8 bytes; 4 bytes hold neither the 7
  // characters nor the NUL.
  EXPECT_EQ(call<std::uint32_t>(system, 27, 2u, 1002, small.data(), 4u, &error), 8u);  // "LHR-RAW" and its NUL
  EXPECT_EQ(error, 3);                                                                 // buffer too small

  error = -1;
  // Slot 22 reads a float property and slot 21 a bool; here they answer the scene's battery of 0.5
  // and its charging flag.
  EXPECT_FLOAT_EQ(call<float>(system, 22, 2u, 1012, &error), 0.5f);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(call<bool>(system, 21, 2u, 1011, &error));
  EXPECT_EQ(error, 0);

  // 64 poses of 80 bytes: the translation is the last column of the 3×4 matrix.
  std::vector<unsigned char> poses(64 * 80, 0xAB);
  // The pose array was filled with 0xAB to show which bytes the runtime writes. Index 1 must read
  // 0 at byte 77, so slots without a device are written too, not skipped.
  call<void>(system, 11, 1, 0.0f, static_cast<void*>(poses.data()), 64u);
  const unsigned char* pose = poses.data() + 2 * 80;
  // Each row of four floats takes 16 bytes, so the last column sits at 12, 12 + 16 = 28 and 12 +
  // 32 = 44.
  EXPECT_FLOAT_EQ(at<float>(pose, 12), 1.5f);
  EXPECT_FLOAT_EQ(at<float>(pose, 28), 0.25f);
  EXPECT_FLOAT_EQ(at<float>(pose, 44), -2.0f);
  EXPECT_EQ(at<std::int32_t>(pose, 72), 200);  // running
  EXPECT_EQ(pose[76], 1);                      // valid
  EXPECT_EQ(pose[77], 1);                      // connected
  EXPECT_EQ(poses[1 * 80 + 77], 0);            // nothing at index 1

  // The controller record is 60 bytes here, its pressed and touched masks at 4 and 12.
  std::array<unsigned char, 60> state{};
  ASSERT_TRUE(call<bool>(system, 33, 2u, static_cast<void*>(state.data()), 60u));
  EXPECT_EQ(at<std::uint64_t>(state.data(), 4), (1ull << 33) | (1ull << 2));
  EXPECT_EQ(at<std::uint64_t>(state.data(), 12), 1ull << 32);
  // The size must match exactly: a larger record size is refused, not accepted.
  EXPECT_FALSE(call<bool>(system, 33, 2u, static_cast<void*>(state.data()), 64u));  // the Windows size

  // The event record is 60 bytes here, its button at 12.
  std::array<unsigned char, 60> event{};
  ASSERT_TRUE(call<bool>(system, 29, static_cast<void*>(event.data()), 60u));
  EXPECT_EQ(at<std::uint32_t>(event.data(), 0), 200u);
  EXPECT_EQ(at<std::uint32_t>(event.data(), 4), 2u);
  EXPECT_EQ(at<std::uint32_t>(event.data(), 12), 33u);
  // The scene queued a single event, so the second call finds nothing.
  EXPECT_FALSE(call<bool>(system, 29, static_cast<void*>(event.data()), 60u));
}

TEST_F(VrRawClient, SettingsChaperoneInputAndApplicationsAnswerAtTheirSlots) {
  scene({{"chaperone_calibration", 2},
         {"devices",
          {{{"index", 3},
            {"class", 3},
            {"serial", "LHR-IN"},
            {"source", "/user/foot/left"},
            {"actions", {"trigger"}}}}}});
  start_vrserver();
  open_runtime();

  void* settings = interface("IVRSettings_003");
  ASSERT_NE(settings, nullptr);
  std::int32_t error = -1;
  call<void>(settings, 4, "steamvr", "raw", "a-long-value", &error);  // SetString
  EXPECT_EQ(error, 0);
  call<void>(settings, 1, "steamvr", "flag", true, &error);         // SetBool
  EXPECT_TRUE(call<bool>(settings, 5, "steamvr", "flag", &error));  // GetBool
  EXPECT_EQ(error, 0);
  std::array<char, 7> cut{};
  // The 7-byte buffer holds six characters and the NUL, so "a-long-value" comes back as "a-long".
  call<void>(settings, 8, "steamvr", "raw", cut.data(), static_cast<std::uint32_t>(cut.size()), &error);  // GetString
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(cut.data(), "a-long");                            // cut to the buffer, with no error
  call<std::int32_t>(settings, 6, "steamvr", "absent", &error);  // GetInt32
  EXPECT_EQ(error, 5);                                           // unset, no default
  call<void>(settings, 10, "steamvr", "raw", &error);            // RemoveKeyInSection
  EXPECT_EQ(error, 0);
  call<void>(settings, 2, "steamvr", "count", 7, static_cast<std::int32_t*>(nullptr));  // a null error pointer
  EXPECT_EQ(call<std::int32_t>(settings, 6, "steamvr", "count", static_cast<std::int32_t*>(nullptr)), 7);
  // The file, read straight after the calls, already shows the removal and the count written with
  // a null error pointer.
  const json stored = json::parse(std::ifstream(settings_file()));
  EXPECT_FALSE(stored["steamvr"].contains("raw"));
  EXPECT_EQ(stored["steamvr"]["count"], 7);

  void* chaperone = interface("IVRChaperone_004");
  void* setup = interface("IVRChaperoneSetup_006");
  ASSERT_TRUE(chaperone && setup);
  // The chaperone's slot 0 answers the scene's calibration value, 2; after the commit below it
  // answers 1.
  EXPECT_EQ(call<std::int32_t>(chaperone, 0), 2);
  // A 3×4 row-major pose with identity rotation and zero translation.
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  call<void>(setup, 12, static_cast<const void*>(identity));
  call<void>(setup, 8, 3.0f, 4.0f);
  std::array<float, 12> wall{};
  // One wall of 12 floats, all zero.
  call<void>(setup, 9, static_cast<void*>(wall.data()), 1u);
  // The commit writes sim_chaperone.json with the 3 by 4 play area and the single wall.
  EXPECT_TRUE(call<bool>(setup, 0, 1));
  EXPECT_EQ(call<std::int32_t>(chaperone, 0), 1);
  const json committed = json::parse(std::ifstream(steamvr_root() / "sim_chaperone.json"));
  EXPECT_EQ(committed["play_area"], json({3.0, 4.0}));
  EXPECT_EQ(committed["walls"].size(), 1u);

  void* applications = interface("IVRApplications_007");
  ASSERT_NE(applications, nullptr);
  // Slot 11 takes a process id and an application key; the empty key gives 104 instead of 0.
  EXPECT_EQ(call<std::int32_t>(applications, 11, 1234u, "quorix.launcher"), 0);
  EXPECT_EQ(call<std::int32_t>(applications, 11, 1234u, ""), 104);  // an unknown application

  void* input = interface("IVRInput_010");
  ASSERT_NE(input, nullptr);
  // Slots 1 to 3 fill these handles from the action set, action and source paths, and the records
  // below are built from them.
  std::uint64_t set = 0, action = 0, source = 0;
  EXPECT_EQ(call<std::int32_t>(input, 1, "/actions/main", &set), 0);
  EXPECT_EQ(call<std::int32_t>(input, 2, "/actions/main/in/trigger", &action), 0);
  EXPECT_EQ(call<std::int32_t>(input, 3, "/user/foot/left", &source), 0);
  std::array<unsigned char, 32> active{};
  // The 32-byte active-set record carries the set handle in its first 8 bytes with the rest zero;
  // 1u is the count of records.
  std::memcpy(active.data(), &set, sizeof set);
  EXPECT_EQ(call<std::int32_t>(input, 4, static_cast<void*>(active.data()), 32u, 1u), 0);
  std::array<unsigned char, 24> digital{};
  // Reads the state of the scene's trigger action on /user/foot/left into the 24-byte digital
  // record.
  EXPECT_EQ(call<std::int32_t>(input, 5, action, static_cast<void*>(digital.data()), 24u, source), 0);
  EXPECT_EQ(digital[0], 1);   // active
  EXPECT_EQ(digital[16], 1);  // pressed
  // The origin handle at byte 8 leads back to the device through slot 24: the info record holds 3,
  // the scene's device index, at byte 8.
  const auto origin = at<std::uint64_t>(digital.data(), 8);
  std::array<unsigned char, 144> info{};
  EXPECT_EQ(call<std::int32_t>(input, 24, origin, static_cast<void*>(info.data()), 144u), 0);
  EXPECT_EQ(at<std::uint32_t>(info.data(), 8), 3u);
}

}  // namespace
