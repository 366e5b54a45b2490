/*
 * Integration tests of the USB camera watcher, run against the simulated SDK and driven through
 * invoke. Each test starts the watcher, then plugs, unplugs or shoots with the simulated camera
 * and waits for the watcher's events. A count of events taken beforehand makes each wait match
 * only the events that come after that point. Beyond events and status, the tests check the files
 * left in the save folder and the ordered list of SDK calls that the simulator recorded. NoSdk
 * runs the same fixture with no SDK module available.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "camera/watcher_session.hpp"
#include "camera_sim.hpp"
#include "invoke.hpp"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sorted so that folder contents compare the same whatever the directory order.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only the permission and special bits are kept; a failed stat gives 0, which fails any mode
// check.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class NoSdk : public CameraTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp runs, so that setup already takes place without an SDK.
    without_sdk = true;
    CameraTest::SetUp();
  }
};

TEST_F(NoSdk, OneErrorThenStoppedAndTheErrorStaysInTheStatus) {
  // The start itself succeeds; the missing module is only reported afterwards by the watcher, so
  // the test polls until the watcher is no longer running.
  ASSERT_TRUE(invoke("camera_watcher_start", {{"saveFolder", (root / "photos").string()}}).has_value());
  ASSERT_TRUE(eventually([] { return !invoke_ok("camera_watcher_running").get<bool>(); }));
  const auto all = camera_events(events);
  // Exactly two events, the error then the stop, with no connection attempt between them.
  ASSERT_EQ(all.size(), 2u) << ordered_json(all).dump();
  EXPECT_EQ(all[0].dump(),
            R"j({"event":"error","message":"EDSDK.dll introuvable (resource bundling + edsdk/ vérifiés)"})j");
  EXPECT_EQ(all[1].dump(), R"({"event":"stopped"})");
  const auto status = invoke_ok("camera_watcher_status");
  // The error stays in the status after the watcher has stopped, and the save folder given at
  // start is still reported.
  EXPECT_EQ(status["status"], "idle");
  EXPECT_EQ(status["running"], false);
  EXPECT_EQ(status["error"], "EDSDK.dll introuvable (resource bundling + edsdk/ vérifiés)");
  EXPECT_EQ(status["save_folder"], (root / "photos").string());
}

TEST_F(NoSdk, AModuleThatCannotServeIsReportedAndTheWatcherStops) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> lay_out;
    std::string message_start;
  };
  // The watcher loads its module from the resources folder, and each case lays out a different
  // file at that path.
  const fs::path module = resources() / "libEDSDK.so";
  const Case cases[] = {
      {"not a module", [](const fs::path& p) { std::ofstream(p) << "not a shared object"; },
       "Impossible de charger " + module.string() + " : "},
      {"a module without the entry points",
       [](const fs::path& p) { fs::copy_file("/lib/x86_64-linux-gnu/libm.so.6", p); },
       "Symbole EdsInitializeSDK manquant : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed first because copy_file refuses to replace an existing file.
    fs::remove(module);
    c.lay_out(module);
    const auto before = camera_events(events).size();
    ASSERT_TRUE(invoke("camera_watcher_start", {{"saveFolder", (root / "photos").string()}}).has_value());
    wait_event("stopped", before);
    const auto all = camera_events(events);
    // The two new events are the error and the stop; indexing from before skips the events of the
    // earlier case.
    ASSERT_EQ(all.size(), before + 2) << ordered_json(all).dump();
    EXPECT_EQ(all[before]["event"], "error");
    EXPECT_TRUE(all[before]["message"].get<std::string>().starts_with(c.message_start)) << all[before].dump();
    // Stopped before the next case so that its start begins a fresh run.
    stop_watcher();
  }
}

TEST_F(CameraTest, ACameraPluggedInLaterIsConfiguredAndItsDepartureEndsTheSession) {
  start_watcher(root / "photos");
  wait_event("waiting_for_camera");
  EXPECT_EQ(invoke_ok("camera_watcher_status")["status"], "waiting");
  EXPECT_FALSE(camera::usb_session_active());

  camera.plug("Canon EOS R50", "usb:002,003");
  const auto connected = wait_event("camera_connected");
  EXPECT_EQ(
      connected.dump(),
      R"({"event":"camera_connected","description":"Canon EOS R50","port_name":"usb:002,003","device_sub_type":1})");
  // The session flag may trail the event, hence the polling.
  ASSERT_TRUE(eventually([] { return camera::usb_session_active(); }));
  const auto status = invoke_ok("camera_watcher_status");
  // Compared as ordered_json dumps, so the key order of the status is checked as well as its
  // values.
  EXPECT_EQ(status.dump(), ordered_json({{"running", true},
                                         {"status", "connected"},
                                         {"save_folder", (root / "photos").string()},
                                         {"device_description", "Canon EOS R50"},
                                         {"port_name", "usb:002,003"},
                                         {"device_sub_type", 1},
                                         {"error", nullptr}})
                               .dump());

  // Events counted here let the waits below match only the events of the departure.
  const auto plugged_at = camera_events(events).size();
  camera.unplug();
  wait_event("camera_disconnected", plugged_at);
  wait_event("camera_session_ended", plugged_at);
  wait_event("waiting_for_camera", plugged_at);
  EXPECT_FALSE(camera::usb_session_active());
  stop_watcher();

  // Saved to the computer, the camera's controls locked around the capacity setting, both
  // handlers cleared before the session closed, and every SDK object released.
  const auto calls = camera.calls();
  const std::vector<std::string> session = {
      "EdsOpenSession",
      "EdsGetDeviceInfo",
      "EdsSetPropertyData 0x0b 0 4 2",
      "EdsSendStatusCommand 0 0",
      "EdsSetCapacity 2147483647 4096 1",
      "EdsSendStatusCommand 1 0",
      "EdsSetObjectEventHandler 0x200 set",
      "EdsSetCameraStateEventHandler 0x300 set",
  };
  auto open = std::find(calls.begin(), calls.end(), "EdsOpenSession");
  // Guards the slice below against running past the end if the recorded calls stop short.
  ASSERT_GE(calls.end() - open, static_cast<long>(session.size()));
  EXPECT_EQ(std::vector<std::string>(open, open + static_cast<long>(session.size())), session);
  const std::vector<std::string> ending = {"EdsSetObjectEventHandler 0x200 cleared",
                                           "EdsSetCameraStateEventHandler 0x300 cleared", "EdsCloseSession"};
  auto cleared = std::find(calls.begin(), calls.end(), ending[0]);
  ASSERT_GE(calls.end() - cleared, 3);
  EXPECT_EQ(std::vector<std::string>(cleared, cleared + 3), ending);
  EXPECT_EQ(calls.back(), "EdsTerminateSDK live=0");
  EXPECT_EQ(camera_event_names(events).back(), "stopped");
}

TEST_F(CameraTest, PhotosTakeTheFirstFreeNameAndNeverReplaceAFile) {
  struct Case {
    const char* what;
    std::vector<std::string> camera_names;
    std::vector<std::string> already_there;  // files in the folder before the shots
    std::vector<std::string> expected;       // the folder afterwards
    std::vector<std::string> reported = {};  // the events' file names, when not the camera's
  };
  // The suffix _N goes before the last dot, or at the end when there is no dot or the only dot
  // leads the name. Numbering starts at 1 and takes the first free number, so with A.CR3 and
  // A_1.CR3 present the shot becomes A_2.CR3. Folder parts are dropped whatever separator or drive
  // prefix they use, and each control character becomes one underscore, so "\r\n\t" turns into
  // three.
  const Case cases[] = {
      {"three shots with one name",
       {"IMG_0001.JPG", "IMG_0001.JPG", "IMG_0001.JPG"},
       {},
       {"IMG_0001.JPG", "IMG_0001_1.JPG", "IMG_0001_2.JPG"}},
      {"a name without a dot", {"PHOTO", "PHOTO", "PHOTO"}, {}, {"PHOTO", "PHOTO_1", "PHOTO_2"}},
      {"a name whose only dot leads", {".shot", ".shot"}, {}, {".shot", ".shot_1"}},
      {"a gap among the numbers", {"A.CR3"}, {"A.CR3", "A_1.CR3"}, {"A.CR3", "A_1.CR3", "A_2.CR3"}},
      {"folders in the camera's name",
       {"../../escape.jpg", "DCIM\\100CANON\\B.JPG", "C:evil.jpg"},
       {},
       {"B.JPG", "escape.jpg", "evil.jpg"},
       {"escape.jpg", "B.JPG", "evil.jpg"}},
      {"line breaks and control characters in the name",
       {"IMG\n0001.JPG", "IMG\r\n\t1.JPG"},
       {},
       {"IMG_0001.JPG", "IMG___1.JPG"},
       {"IMG_0001.JPG", "IMG___1.JPG"}},
  };
  // The watcher starts on a folder that no case uses. Each case then moves the save folder, and
  // the final check shows that nothing landed in the first one.
  start_watcher(root / "unused");
  camera.plug();
  wait_event("camera_connected");
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = root / ("case" + std::to_string(++row));
    fs::create_directories(folder);
    // Each file laid out beforehand gets its own contents, so the check at the end of the case can
    // tell it was not overwritten.
    for (const auto& name : c.already_there) std::ofstream(folder / name) << "kept " << name;
    ASSERT_TRUE(invoke("camera_save_folder_set", {{"saveFolder", folder.string()}}).has_value());
    for (std::size_t i = 0; i < c.camera_names.size(); ++i) {
      const auto before = camera_events(events).size();
      const std::string bytes = "shot " + std::to_string(i) + " of " + c.what;
      camera.shoot(c.camera_names[i], bytes);
      const auto photo = wait_event("photo", before);
      // reported is used when the saved name differs from the camera's. It follows the order of
      // the shots, while expected is sorted like folder_entries.
      EXPECT_EQ(photo["filename"], c.reported.empty() ? c.camera_names[i] : c.reported[i]);
      EXPECT_EQ(photo["size"], bytes.size());
      EXPECT_EQ(fs::path(photo["path"].get<std::string>()).parent_path(), folder);
      EXPECT_EQ(read_bytes(photo["path"].get<std::string>()), bytes);
      EXPECT_EQ(mode_of(photo["path"].get<std::string>()), 0644u) << "readable by the printing program";
    }
    EXPECT_EQ(folder_entries(folder), c.expected);
    for (const auto& name : c.already_there) EXPECT_EQ(read_bytes(folder / name), "kept " + name);
  }
  EXPECT_TRUE(fs::is_empty(root / "unused"));
}

TEST_F(CameraTest, AShotThatCannotBeNamedOrPlacedIsRefusedAndNothingIsReplaced) {
  const fs::path folder = root / "photos";
  const fs::path outside = root / "outside.jpg";
  fs::create_directories(folder);
  std::ofstream(outside) << "not ours";
  fs::create_symlink(outside, folder / "LINKED.JPG");
  // FULL.JPG plus FULL_1.JPG through FULL_999.JPG, 1000 files in all, leave no free name for
  // FULL.JPG.
  for (int n = 0; n <= 999; ++n) std::ofstream(folder / (n ? "FULL_" + std::to_string(n) + ".JPG" : "FULL.JPG")) << n;
  start_watcher(folder);
  camera.plug();
  wait_event("camera_connected");

  struct Case {
    std::string camera_name;
    std::string expected;  // "photo: <file name>" or "error: <message>"
  };
  // A link counts as taken, so LINKED.JPG goes to LINKED_1.JPG and the outside file is left alone.
  // Names that reduce to nothing once folder parts are removed are refused as empty.
  const Case cases[] = {
      {"LINKED.JPG", "photo: LINKED_1.JPG"},
      {"FULL.JPG", "error: Téléchargement échoué : Aucun nom libre pour FULL.JPG dans " + folder.string()},
      {"", "error: Téléchargement échoué : Nom de fichier vide"},
      {"..", "error: Téléchargement échoué : Nom de fichier vide"},
      {"DCIM/", "error: Téléchargement échoué : Nom de fichier vide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera_name);
    const auto before = camera_events(events).size();
    camera.shoot(c.camera_name, "new bytes");
    // Waits for any new event, because a case may end in either a photo or an error.
    ASSERT_TRUE(eventually([&] { return camera_events(events).size() > before; }));
    const auto got = camera_events(events)[before];
    EXPECT_EQ(got["event"] == "photo" ? "photo: " + fs::path(got["path"].get<std::string>()).filename().string()
                                      : got["event"].get<std::string>() + ": " + got.value("message", ""),
              c.expected);
  }
  EXPECT_EQ(read_bytes(outside), "not ours");
  EXPECT_EQ(read_bytes(folder / "FULL.JPG"), "0");
  EXPECT_EQ(read_bytes(folder / "FULL_999.JPG"), "999");
  // The 1000 FULL files plus the link and LINKED_1.JPG.
  EXPECT_EQ(folder_entries(folder).size(), 1000u + 2u);
  // Each refused shot was let go, so that the camera does not keep it waiting.
  const auto calls = camera.calls();
  // Four refusals: the case with no free name and the three with empty names.
  EXPECT_EQ(count_of(calls, "EdsDownloadCancel"), 4);
  EXPECT_EQ(count_of(calls, "EdsRelease unsettled item"), 0);
  // A download error does not end the session.
  EXPECT_EQ(invoke_ok("camera_watcher_status")["status"], "error");
  const auto before = camera_events(events).size();
  camera.shoot("AFTER.JPG", "still listening");
  EXPECT_EQ(wait_event("photo", before)["filename"], "AFTER.JPG");
}

TEST_F(CameraTest, ChangingTheSaveFolderDuringASessionSendsTheNextPhotoThere) {
  const fs::path first = root / "first";
  const fs::path second = root / "second" / "nested";
  start_watcher(first);
  camera.plug();
  wait_event("camera_connected");
  camera.shoot("ONE.JPG", "1");
  EXPECT_EQ(wait_event("photo")["path"], (first / "ONE.JPG").string());

  // The path is trimmed of the surrounding spaces and newline, and the nested folder, absent until
  // now, is created for the next photo.
  ASSERT_TRUE(invoke("camera_save_folder_set", {{"saveFolder", "  " + second.string() + "\n"}}).has_value());
  // The choice is stored in the data folder as the trimmed path alone.
  EXPECT_EQ(read_bytes(data_folder() / "camera_save_folder.txt"), second.string());
  EXPECT_EQ(invoke_ok("camera_save_folder_get"), second.string());
  EXPECT_EQ(invoke_ok("camera_watcher_status")["save_folder"], second.string());
  const auto before = camera_events(events).size();
  camera.shoot("TWO.JPG", "2");
  EXPECT_EQ(wait_event("photo", before)["path"], (second / "TWO.JPG").string());
  EXPECT_EQ(folder_entries(first), std::vector<std::string>{"ONE.JPG"});
  EXPECT_EQ(folder_entries(second), std::vector<std::string>{"TWO.JPG"});
}

TEST_F(CameraTest, ACameraGoneInTheMiddleOfATransferLeavesNoPartialPhoto) {
  const fs::path folder = root / "photos";
  // Unplugged once part of the shot has reached the disk.
  start_slow_transfer(folder, 40ms, 40);
  camera.unplug();
  // The error event is awaited before the disconnection events; the folder check at the end shows
  // that the part already written was removed.
  const auto error = wait_event("error");
  // The SDK's own value for a camera that goes during a transfer (0x81 would say "busy").
  EXPECT_EQ(error["message"], "Téléchargement échoué : EdsDownload: 0x000000c1");
  wait_event("camera_disconnected");
  wait_event("camera_session_ended");
  EXPECT_TRUE(fs::is_empty(folder)) << ordered_json(folder_entries(folder)).dump();
}

TEST_F(CameraTest, FailuresOfTheSdkReachTheOperatorAndTheWatcherCarriesOn) {
  struct Case {
    const char* entry;
    int count;  // 0: every call
    std::string message;
  };
  const Case cases[] = {
      {"EdsGetCameraList", 1, "Session : EdsGetCameraList: 0x00000002"},
      {"EdsGetChildAtIndex", 1, "Session : EdsGetChildAtIndex: 0x00000002"},
      {"EdsOpenSession", 1, "Session : EdsOpenSession: 0x00000002"},
      {"EdsSetPropertyData", 2, "Session : EdsSetPropertyData(SaveTo_Host): 0x00000002"},
      {"EdsSetCapacity", 1, "Session : EdsSetCapacity: 0x00000002"},
  };
  start_watcher(root / "photos");
  wait_event("waiting_for_camera");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto before = camera_events(events).size();
    // The simulator fails the entry with code 2 for the given number of calls. The message names
    // the entry and its code as eight hex digits.
    camera.fail(c.entry, 2, c.count);
    camera.plug();
    EXPECT_EQ(wait_event("error", before)["message"], c.message);
    // The status carries the same message as the error event.
    EXPECT_EQ(invoke_ok("camera_watcher_status")["error"], c.message);
    // Retried after the pause, this time without the failure.
    const auto after_error = camera_events(events).size();
    // Counting from after the error lets this wait match only the retry's connection.
    wait_event("camera_connected", after_error);
    EXPECT_EQ(invoke_ok("camera_watcher_status")["status"], "connected");
    // Unplugging ends each round's session, so the next case plugs into a waiting watcher.
    camera.unplug();
    wait_event("camera_session_ended", after_error);
  }
}

TEST_F(CameraTest, FailuresOfADownloadAreReportedAndTheSessionGoesOn) {
  struct Case {
    const char* entry;
    std::string message;
  };
  const Case cases[] = {
      {"EdsGetDirectoryItemInfo", "Téléchargement échoué : EdsGetDirectoryItemInfo: 0x00000003"},
      {"EdsCreateFileStream", "Téléchargement échoué : EdsCreateFileStream: 0x00000003"},
      {"EdsDownload", "Téléchargement échoué : EdsDownload: 0x00000003"},
      {"EdsDownloadComplete", "Téléchargement échoué : EdsDownloadComplete: 0x00000003"},
  };
  const fs::path folder = root / "photos";
  start_watcher(folder);
  camera.plug();
  wait_event("camera_connected");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto before = camera_events(events).size();
    // Each entry is made to fail with code 3 while a 192 KiB shot is sent.
    camera.fail(c.entry, 3);
    camera.shoot("LOST.JPG", std::string(3 * 64 * 1024, 'y'));
    EXPECT_EQ(wait_event("error", before)["message"], c.message);
    EXPECT_TRUE(fs::is_empty(folder)) << ordered_json(folder_entries(folder)).dump();
    const auto calls = camera.calls();
    // The cancel count accumulates over the cases, so the case at index i expects i + 1.
    EXPECT_EQ(count_of(calls, "EdsDownloadCancel"), &c - cases + 1) << "the failed transfer is cancelled";
    EXPECT_EQ(count_of(calls, "EdsRelease unsettled item"), 0);
  }
  camera.shoot("KEPT.JPG", "fine");
  EXPECT_EQ(wait_event("photo")["path"], (folder / "KEPT.JPG").string());
  const auto names = camera_event_names(events);
  // A single camera_connected over the whole test shows that no download failure reopened the
  // session.
  EXPECT_EQ(std::count(names.begin(), names.end(), "camera_connected"), 1);
}

TEST_F(CameraTest, AFailedInitialisationEndsTheWatcherAndAStartWhileRunningStartsNothing) {
  // Initialisation fails with 0x57, after which the run emits only sdk_loaded, the error and
  // stopped.
  camera.fail("EdsInitializeSDK", 0x57);
  ASSERT_TRUE(invoke("camera_watcher_start", {{"saveFolder", (root / "a").string()}}).has_value());
  ASSERT_TRUE(eventually([] { return !invoke_ok("camera_watcher_running").get<bool>(); }));
  auto names = camera_event_names(events);
  EXPECT_EQ(names, (std::vector<std::string>{"sdk_loaded", "error", "stopped"}));
  EXPECT_EQ(camera_events(events)[1]["message"], "EdsInitializeSDK: 0x00000057");

  start_watcher(root / "b");
  // A second start while the run on b is live still succeeds and takes the new save folder, yet
  // starts no run of its own.
  const auto second = invoke("camera_watcher_start", {{"saveFolder", (root / "c").string()}});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(invoke_ok("camera_save_folder_get"), (root / "c").string());
  // The pause gives a wrongly started second run time to emit its sdk_loaded; two in total means
  // one from the failed start and one from the run on b.
  std::this_thread::sleep_for(300ms);
  names = camera_event_names(events);
  EXPECT_EQ(std::count(names.begin(), names.end(), "sdk_loaded"), 2);
}

}  // namespace
}  // namespace quorix::test
