#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/ccapi_client.hpp"
#include "camera/ccapi_json.hpp"
#include "camera/wifi_discovery.hpp"
#include "camera/wifi_names.hpp"

namespace ccapi = quorix::camera::ccapi;
namespace wifi = quorix::camera::wifi;
using quorix::platform::mdns::Service;

namespace {

TEST(CcapiVersion, GreatestVerNameOfTheProbe) {
  const struct {
    const char* body;
    std::string chosen;
  } cases[] = {
      {R"({"ver100": [], "ver110": []})", "ver110"},
      {R"({"ver110": {}, "ver100": {}})", "ver110"},
      {R"({"topics": [], "other": 1})", "ver100"},
      {R"({})", "ver100"},
      {R"({"ver100": [], "ver2": []})", "ver2"},  // byte-wise, not numeric
      {R"({"ver999/../../x": [], "ver100": []})", "ver100"},
      {R"({"ver120?a=b": [], "ver110": []})", "ver110"},
  };
  for (const auto& c : cases) {
    const auto names = ccapi::probe_versions(c.body);
    ASSERT_TRUE(names) << c.body;
    EXPECT_EQ(ccapi::choose_version(*names), c.chosen) << c.body;
  }
  EXPECT_EQ(*ccapi::probe_versions(R"({"ver110": [], "ver100": []})"), (std::vector<std::string>{"ver110", "ver100"}));
}

// A listing entry as cameras give it.
std::string entry(const std::string& version, const std::string& endpoint) {
  return R"({"path": "http://192.168.1.2:8080/ccapi/)" + version + "/" + endpoint + R"(", "get": true})";
}

TEST(CcapiVersion, PollingTakesTheGreatestVersionWhoseListingServesIt) {
  const std::string polling = "event/polling";
  const std::string shutter = "shooting/control/shutterbutton";
  const struct {
    std::string body;
    std::optional<std::string> chosen;
  } cases[] = {
      {R"({"ver100": [)" + entry("ver100", polling) + "]}", "ver100"},
      {R"({"ver100": [)" + entry("ver100", polling) + R"(], "ver110": [)" + entry("ver110", polling) + "]}", "ver110"},
      // ver140 lists only the shutter: its polling is ver130's.
      {R"({"ver100": [)" + entry("ver100", polling) + R"(], "ver130": [)" + entry("ver130", "contents") + "," +
           entry("ver130", polling) + R"(], "ver140": [)" + entry("ver140", shutter) + "]}",
       "ver130"},
      // An entry of one version naming another's path does not count.
      {R"({"ver100": [)" + entry("ver100", polling) + R"(], "ver120": [)" + entry("ver110", polling) + "]}", "ver100"},
      {R"({"ver100": [], "ver110": []})", std::nullopt},
      {R"({"ver100": {"path": "/ccapi/ver100/event/polling"}})", std::nullopt},
      {R"({"ver1?x": [{"path": "/ccapi/ver1?x/event/polling"}]})", std::nullopt},
      {R"({"ver100": [{"path": 7}, "ver100/event/polling", {"path": "/ccapi/ver100/event/polling"}]})", "ver100"},
      {"[]", std::nullopt},
      {"{", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ccapi::polling_version(c.body), c.chosen) << c.body;
}

TEST(CcapiVersion, Ver100ContinuesItsPollAndLaterVersionsWaitLong) {
  EXPECT_EQ(ccapi::polling_query("ver100"), "continue=on");
  for (const char* version : {"ver110", "ver120", "ver130"})
    EXPECT_EQ(ccapi::polling_query(version), "timeout=long") << version;
}

TEST(CcapiContent, EntriesResolveOnTheCamerasOwnOriginOnly) {
  const ccapi::Camera camera{"192.168.1.2", 8080, "ver130", "ver130"};
  const struct {
    std::string entry;
    std::optional<std::string> url;
  } cases[] = {
      {"http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON/A.JPG",
       "http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON/A.JPG"},
      {"/ccapi/ver130/contents/sd/100CANON/B.JPG", "http://192.168.1.2:8080/ccapi/ver130/contents/sd/100CANON/B.JPG"},
      {"//evil.example/B.JPG", std::nullopt},
      {"/\\evil.example/B.JPG", std::nullopt},
      {"/a b.JPG", std::nullopt},
      {"/a\nb.JPG", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"ccapi/ver130/contents/B.JPG", std::nullopt},
      {"http://192.168.1.3:8080/ccapi/ver110/contents/A.JPG", std::nullopt},
      {"http://192.168.1.2:80800/A.JPG", std::nullopt},
      {"http://192.168.1.2:8080@evil.example/A.JPG", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ccapi::content_url(camera, c.entry), c.url) << c.entry;
}

TEST(CcapiVersion, ProbeAnswersThatAreNotObjectsAreRefused) {
  for (const char* body : {"", "[]", "\"ver100\"", "{\"ver100\": ", "ver100", "null", "{} trailing"})
    EXPECT_FALSE(ccapi::probe_versions(body)) << body;
}

TEST(CcapiPoll, AddedContentsAreTheTextEntries) {
  const struct {
    const char* body;
    std::optional<std::vector<std::string>> urls;
  } cases[] = {
      {R"({"addedcontents": ["http://c/a.JPG", "http://c/b.CR3"]})",
       std::vector<std::string>{"http://c/a.JPG", "http://c/b.CR3"}},
      {R"({"addedcontents": ["http://c/a.JPG", 7, null, {"x": 1}, "http://c/b.JPG"]})",
       std::vector<std::string>{"http://c/a.JPG", "http://c/b.JPG"}},
      {R"({"battery": "full"})", std::vector<std::string>{}},
      {R"({"addedcontents": "http://c/a.JPG"})", std::vector<std::string>{}},
      {R"([])", std::vector<std::string>{}},
      {R"({"addedcontents": [)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ccapi::added_contents(c.body), c.urls) << c.body;
}

TEST(PhotoName, FromTheDispositionElseTheUrl) {
  const char* url = "http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON/IMG_0001.JPG";
  const struct {
    std::string disposition;
    std::string url;
    std::string name;
  } cases[] = {
      {"", url, "IMG_0001.JPG"},
      {"attachment; filename=\"IMG_0002.JPG\"", url, "IMG_0002.JPG"},
      {"attachment;filename=IMG_0003.JPG", url, "IMG_0003.JPG"},
      {"attachment; filename*=UTF-8''caf%C3%A9.jpg", url, "caf%C3%A9.jpg"},
      {"inline", url, "IMG_0001.JPG"},
      {"attachment; filename=\"caf\xC3\xA9.jpg\"", url, "IMG_0001.JPG"},  // not visible ASCII
      {"", "http://192.168.1.2:8080/ccapi/ver110/contents/sd/100CANON/IMG_0004.JPG/", "IMG_0004.JPG"},
      {"", "http://192.168.1.2:8080/dl/IMG_0005.JPG?size=original", "IMG_0005.JPG"},
      {"", "http://192.168.1.2:8080/", "photo.jpg"},  // the host:port segment is no file name
      {"", "", "photo.jpg"},
      // Hostile names end as one plain component, or the fallback.
      {"attachment; filename=\"../../../etc/passwd\"", url, "passwd"},
      {"attachment; filename=\"..\\..\\Windows\\win.ini\"", url, "win.ini"},
      {"attachment; filename=\"..\"", url, "photo.jpg"},
      {"attachment; filename=\"sub/\"", url, "photo.jpg"},
      {"attachment; filename=\"C:evil.jpg\"", url, "photo.jpg"},
      {"attachment; filename=\"CON.jpg\"", url, "photo.jpg"},
      {"attachment; filename=\"lpt1\"", url, "photo.jpg"},
      {"attachment; filename=\"name.jpg.\"", url, "photo.jpg"},
      {"attachment; filename=\"a*b.jpg\"", url, "photo.jpg"},
      {"attachment; filename=\"" + std::string(256, 'a') + "\"", url, "photo.jpg"},
      {"", "http://192.168.1.2:8080/x/%2e%2e", "%2e%2e"},
  };
  for (const auto& c : cases) EXPECT_EQ(wifi::photo_name(c.disposition, c.url), c.name) << c.disposition << c.url;
}

TEST(PhotoName, NumberedAlternatives) {
  const struct {
    const char* name;
    int n;
    const char* numbered;
  } cases[] = {
      {"IMG_0001.JPG", 1, "IMG_0001_1.JPG"},
      {"IMG_0001.JPG", 999, "IMG_0001_999.JPG"},
      {"archive.tar.gz", 2, "archive.tar_2.gz"},
      {"README", 1, "README_1"},
      {".jpg", 1, "_1.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(wifi::numbered_name(c.name, c.n), c.numbered) << c.name;
}

Service service(std::string name, std::vector<std::string> txt, std::vector<std::string> addresses = {"10.0.0.5"}) {
  return Service{std::move(name), "_http._tcp.local", "cam.local", 8080, std::move(txt), std::move(addresses)};
}

TEST(CanonTest, TxtOrNameTellsACanonCamera) {
  const struct {
    Service s;
    bool canon;
    std::string model;
  } cases[] = {
      {service("Printer._canon-bjnp._tcp.local", {"mfg=CANON INC."}), true, ""},
      {service("Office printer._http._tcp.local", {"note=lobby"}), false, ""},
      {service("Canon-Cam._http._tcp.local", {}), true, ""},
      {service("My EOS R5._http._tcp.local", {"md=EOS R5"}), true, "EOS R5"},
      {service("MyEOS._http._tcp.local", {}), false, ""},  // " eos" needs its leading space
      {service("PowerShot V10._http._tcp.local", {"MODEL=PowerShot V10"}), true, "PowerShot V10"},
      {service("x._http._tcp.local", {"vendor=canon", "md=", "model=EOS R6"}), true, "EOS R6"},
      {service("x._http._tcp.local", {"md=Canon EOS R8", "model=other"}), true, "Canon EOS R8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wifi::is_canon(c.s), c.canon) << c.s.name;
    const auto candidate = wifi::candidate_of(c.s);
    ASSERT_EQ(candidate.has_value(), c.canon) << c.s.name;
    if (!candidate) continue;
    EXPECT_EQ(candidate->model, c.model) << c.s.name;
    EXPECT_EQ(candidate->ip, "10.0.0.5");
    EXPECT_EQ(candidate->port, 8080);
  }
  EXPECT_FALSE(wifi::candidate_of(service("Canon._http._tcp.local", {}, {}))) << "no address, no candidate";
  EXPECT_EQ(wifi::candidate_of(service("Canon._http._tcp.local", {}, {"10.0.0.7", "10.0.0.8"}))->ip, "10.0.0.7");
}

}  // namespace
