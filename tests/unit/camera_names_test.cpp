#include <gtest/gtest.h>

#include <cstring>

#include "camera/watcher_names.hpp"
#include "camera/watcher_status.hpp"

namespace quorix::camera {
namespace {

TEST(CameraFileName, KeepsOnlyTheLastComponentOfWhatTheCameraSends) {
  struct Case {
    std::string field;  // the camera's bytes, NUL included
    const char* expected;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", "IMG_0001.JPG"},
      {std::string("A.JPG\0B.JPG", 11), "A.JPG"},
      {"../../etc/passwd", "passwd"},
      {"DCIM\\100CANON\\C.CR3", "C.CR3"},
      {"C:photo.jpg", "photo.jpg"},
      {"photo.jpg:stream", "stream"},
      {"..", ""},
      {".", ""},
      {"DCIM/", ""},
      {"", ""},
      {"caf\xC3\xA9\xFF.jpg", "caf\xC3\xA9\xEF\xBF\xBD.jpg"},
      // Control characters and line breaks never reach a file name.
      {"IMG\n0001\r.JPG", "IMG_0001_.JPG"},
      {"\tA\x01\x1F\x7F.JPG", "_A___.JPG"},
      {"B\xC2\x85\xC2\x9F\xC2\xA0.JPG", "B__\xC2\xA0.JPG"},  // C1 controls; a no-break space stays
      {"C\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA6.JPG", "C__\xE2\x80\xA6.JPG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    char field[256] = {};
    std::memcpy(field, c.field.data(), c.field.size());
    EXPECT_EQ(camera_file_name(field, sizeof field), c.expected);
  }
  char full[256];
  std::memset(full, 'x', sizeof full);
  EXPECT_EQ(camera_file_name(full, sizeof full), std::string(256, 'x'));
}

TEST(NumberedName, SplitsAtTheLastDotLikeAPath) {
  struct Case {
    const char* name;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", 0, "IMG_0001.JPG"},
      {"IMG_0001.JPG", 1, "IMG_0001_1.JPG"},
      {"IMG_0001.JPG", 999, "IMG_0001_999.JPG"},
      {"PHOTO", 2, "PHOTO_2"},
      {".hidden", 1, ".hidden_1"},
      {"a.tar.gz", 1, "a.tar_1.gz"},
      {"trailing.", 1, "trailing_1."},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(WatcherStatus, EachEventUpdatesTheRecordAsTheTableSays) {
  WatcherStatus connected;
  connected.status = "connected";
  connected.save_folder = "/photos";
  connected.device_description = "EOS";
  connected.port_name = "usb";
  connected.device_sub_type = 3;
  connected.error = "old";
  connected.running = true;
  struct Case {
    ordered_json event;
    const char* expected;  // the status JSON afterwards, with `running` as the record holds it
  };
  const Case cases[] = {
      {{{"event", "error"}, {"message", "boom"}},
       R"({"running":true,"status":"error","save_folder":"/photos","device_description":"EOS","port_name":"usb","device_sub_type":3,"error":"boom"})"},
      {{{"event", "stopped"}},
       R"({"running":false,"status":"idle","save_folder":"/photos","device_description":null,"port_name":null,"device_sub_type":null,"error":"old"})"},
      {{{"event", "sdk_ready"}},
       R"({"running":true,"status":"waiting","save_folder":"/photos","device_description":"EOS","port_name":"usb","device_sub_type":3,"error":null})"},
      {{{"event", "sdk_loaded"}, {"dll", "/x"}, {"save_folder", "/new"}},
       R"({"running":true,"status":"starting","save_folder":"/new","device_description":"EOS","port_name":"usb","device_sub_type":3,"error":null})"},
      {{{"event", "camera_connected"}, {"description", "R50"}, {"port_name", "p"}, {"device_sub_type", 7}},
       R"({"running":true,"status":"connected","save_folder":"/photos","device_description":"R50","port_name":"p","device_sub_type":7,"error":null})"},
      {{{"event", "camera_connected"}, {"description", "R50"}, {"port_name", "p"}, {"device_sub_type", "7"}},
       R"({"running":true,"status":"connected","save_folder":"/photos","device_description":"R50","port_name":"p","device_sub_type":null,"error":null})"},
      {{{"event", "waiting_for_camera"}},
       R"({"running":true,"status":"waiting","save_folder":"/photos","device_description":null,"port_name":null,"device_sub_type":null,"error":"old"})"},
      {{{"event", "camera_disconnected"}},
       R"({"running":true,"status":"session_ended","save_folder":"/photos","device_description":null,"port_name":null,"device_sub_type":null,"error":"old"})"},
      {{{"event", "camera_session_ended"}},
       R"({"running":true,"status":"session_ended","save_folder":"/photos","device_description":null,"port_name":null,"device_sub_type":null,"error":"old"})"},
      {{{"event", "photo"}, {"filename", "a"}, {"path", "/photos/a"}, {"size", 1}},
       R"({"running":true,"status":"connected","save_folder":"/photos","device_description":"EOS","port_name":"usb","device_sub_type":3,"error":"old"})"},
  };
  for (const auto& c : cases) {
    WatcherStatus s = connected;
    apply_event(s, c.event);
    EXPECT_EQ(status_json(s, s.running, "/stored").dump(), c.expected) << c.event.dump();
  }
  EXPECT_EQ(
      status_json(WatcherStatus{}, false, "/stored").dump(),
      R"({"running":false,"status":"idle","save_folder":"/stored","device_description":null,"port_name":null,"device_sub_type":null,"error":null})");
}

}  // namespace
}  // namespace quorix::camera
