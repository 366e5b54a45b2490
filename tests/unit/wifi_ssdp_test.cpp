/*
 * Checks camera discovery over SSDP. allowed_device_address filters addresses an answer may name.
 * parse_response keeps only a 200 answer for the searched target with a plain LOCATION.
 * http_origin reads an address and port from a URL. candidate_of_description accepts a device
 * description only when its access URL names the host that answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/wifi_ssdp.hpp"
#include "platform/multicast_socket.hpp"
#include "platform/ssdp.hpp"

namespace wifi = quorix::camera::wifi;
namespace ssdp = quorix::platform::ssdp;
namespace udp = quorix::platform::udp;

namespace {

// The search target each answer must echo exactly in its ST header.
constexpr const char* target = "urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1";
// The host every test answer is treated as coming from.
const udp::Address camera{192, 168, 1, 2};

// The first address is the one named, the second the one the answer came from. 0.x, multicast
// 224–239, 240 and above and the broadcast address are refused in these cases. Loopback is
// accepted only when the answer itself came from loopback.
TEST(DeviceAddress, NeverUnspecifiedMulticastOrReservedAndLoopbackOnlyFromLoopback) {
  const udp::Address loopback{127, 0, 0, 1};
  const struct {
    udp::Address named;
    udp::Address from;
    bool allowed;
  } cases[] = {
      {{192, 168, 1, 2}, camera, true},        {{169, 254, 3, 4}, camera, true},      {{10, 0, 0, 9}, camera, true},
      {{127, 0, 0, 1}, camera, false},         {{127, 9, 9, 9}, camera, false},       {{127, 0, 0, 1}, loopback, true},
      {{0, 0, 0, 0}, camera, false},           {{0, 1, 2, 3}, loopback, false},       {{224, 0, 0, 251}, camera, false},
      {{239, 255, 255, 250}, loopback, false}, {{255, 255, 255, 255}, camera, false}, {{240, 0, 0, 1}, camera, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(udp::allowed_device_address(c.named, c.from), c.allowed)
        << udp::dotted(c.named) << " from " << udp::dotted(c.from);
}

// The good answer gives back its location, USN and the source passed in. The status needs no
// reason phrase, header names match in any case, and lines may end with LF alone.
TEST(SsdpAnswer, OnlyA200ForTheTargetWithAPlainLocation) {
  const std::string good =
      "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n"
      "LOCATION: http://192.168.1.2:49152/upnp/CameraDevDesc.xml\r\n"
      "ST: " +
      std::string(target) + "\r\nUSN: uuid:1234::" + target + "\r\n\r\n";
  const auto answer = ssdp::parse_response(good, target, camera);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->location, "http://192.168.1.2:49152/upnp/CameraDevDesc.xml");
  EXPECT_EQ(answer->usn, "uuid:1234::" + std::string(target));
  EXPECT_EQ(answer->source, camera);
  EXPECT_TRUE(
      ssdp::parse_response("HTTP/1.1 200\nlocation:http://a/\nst: " + std::string(target) + "\n", target, camera))
      << "bare line feeds, lower-case names";

  const std::string st = "ST: " + std::string(target) + "\r\n";
  // Refused: another or four-digit status, and NOTIFY or M-SEARCH requests. Also refused: a
  // different or extended ST, and no LOCATION. So is a LOCATION with a space, a control byte, or
  // more than max_location_bytes. A LOCATION after the blank line that ends the headers is
  // refused, and so is empty input.
  for (const std::string& refused : std::vector<std::string>{
           "HTTP/1.1 404 Not Found\r\nLOCATION: http://a/\r\n" + st,
           "HTTP/1.1 2000 OK\r\nLOCATION: http://a/\r\n" + st,
           "NOTIFY * HTTP/1.1\r\nLOCATION: http://a/\r\n" + st,
           "M-SEARCH * HTTP/1.1\r\nLOCATION: http://a/\r\n" + st,
           "HTTP/1.1 200 OK\r\nLOCATION: http://a/\r\nST: ssdp:all\r\n",
           "HTTP/1.1 200 OK\r\nLOCATION: http://a/\r\nST: " + std::string(target) + "x\r\n",
           "HTTP/1.1 200 OK\r\n" + st,
           "HTTP/1.1 200 OK\r\nLOCATION: http://a/ b\r\n" + st,
           "HTTP/1.1 200 OK\r\nLOCATION: http://a/\x01\r\n" + st,
           "HTTP/1.1 200 OK\r\nLOCATION: http://a/" + std::string(ssdp::max_location_bytes, 'x') + "\r\n" + st,
           "HTTP/1.1 200 OK\r\n\r\nLOCATION: http://a/\r\n" + st,
           "",
       })
    EXPECT_FALSE(ssdp::parse_response(refused, target, camera)) << refused;
}

// Only http in any case and a dotted IPv4 address are read. Each of its four octets must be at
// most 255 with no leading zero. The port defaults to 80 and must be 1 to 65535 in digits only.
// Host names, user info, other schemes and a query right after the host are refused.
TEST(SsdpAnswer, HttpOriginReadsOnlyDottedAddresses) {
  const struct {
    const char* url;
    bool valid;
    udp::Address address;
    std::uint16_t port;
  } cases[] = {
      {"http://192.168.1.2:8080/ccapi/", true, {192, 168, 1, 2}, 8080},
      {"HTTP://192.168.1.2/ccapi/", true, {192, 168, 1, 2}, 80},
      {"http://192.168.1.2", true, {192, 168, 1, 2}, 80},
      {"https://192.168.1.2:8080/", false},
      {"http://camera.local:8080/", false},
      {"http://user@192.168.1.2:8080/", false},
      {"http://192.168.1.2:0/", false},
      {"http://192.168.1.2:65536/", false},
      {"http://192.168.1.2:/", false},
      {"http://192.168.1.2:80a/", false},
      {"http://192.168.01.2/", false},
      {"http://192.168.1.256/", false},
      {"http://192.168.1/", false},
      {"http://192.168.1.2.3/", false},
      {"http://192.168.1.2?x=1", false},
      {"ftp://192.168.1.2/", false},
  };
  for (const auto& c : cases) {
    const auto origin = wifi::http_origin(c.url);
    ASSERT_EQ(origin.has_value(), c.valid) << c.url;
    // Invalid rows carry no address or port, so the comparison stops at has_value.
    if (!origin) continue;
    EXPECT_EQ(origin->address, c.address) << c.url;
    EXPECT_EQ(origin->port, c.port) << c.url;
  }
}

// Builds a device description whose camera control service entry holds the given access URL, with
// the given model name.
std::string description(const std::string& access_url, const std::string& model = "Canon EOS R6") {
  return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
         "<friendlyName>Studio</friendlyName><modelName>" +
         model +
         "</modelName><serviceList><service>"
         "<serviceType>urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1</serviceType>"
         "<ns:X_accessURL xmlns:ns=\"urn:schemas-canon-com:schema-upnp\">" +
         access_url + "</ns:X_accessURL></service></serviceList></device></root>";
}

// The access URL must be http to the answering address. Its port is read, so 8080 here, and the
// model is taken from modelName.
TEST(SsdpDescription, TheAccessUrlMustNameTheHostThatAnswered) {
  const auto found = wifi::candidate_of_description(description("http://192.168.1.2:8080/ccapi/"), camera);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ip, "192.168.1.2");
  EXPECT_EQ(found->port, 8080);
  EXPECT_EQ(found->model, "Canon EOS R6");
  // &amp; decodes to &. A model with a tab, or of 65 characters, becomes empty while the candidate
  // itself is still accepted.
  EXPECT_EQ(wifi::candidate_of_description(description("http://192.168.1.2/", "A &amp; B"), camera)->model, "A & B");
  EXPECT_EQ(wifi::candidate_of_description(description("http://192.168.1.2/", "Tab\there"), camera)->model, "");
  EXPECT_EQ(wifi::candidate_of_description(description("http://192.168.1.2/", std::string(65, 'M')), camera)->model,
            "");

  // Refused: another host, loopback, https, an unknown entity in the URL, and no access URL. So
  // are an empty element with the URL outside it and an element never closed.
  for (const std::string& refused : std::vector<std::string>{
           description("http://192.168.1.3:8080/ccapi/"),
           description("http://127.0.0.1:8080/ccapi/"),
           description("https://192.168.1.2:443/ccapi/"),
           description("http://192.168.1.2:8080/ccapi/&bogus;"),
           std::string("<root><device><modelName>Canon EOS R6</modelName></device></root>"),
           std::string("<root><ns:X_accessURL/>http://192.168.1.2:8080/ccapi/</root>"),
           std::string("<root><X_accessURL>http://192.168.1.2:8080/ccapi/"),
       })
    EXPECT_FALSE(wifi::candidate_of_description(refused, camera)) << refused;
}

}  // namespace
