#pragma once
// Cameras found by SSDP: a camera answers the search for its API's service with where its
// UPnP device description lies, and the description gives the API's address (X_accessURL)
// and the model (modelName). Both addresses must name the host that answered.
#include <optional>
#include <string>
#include <string_view>

#include "camera/wifi_discovery.hpp"
#include "platform/ssdp.hpp"

namespace quorix::camera::wifi {

inline constexpr const char* ccapi_search_target = "urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1";
inline constexpr std::size_t max_description_bytes = 64 * 1024;
inline constexpr std::size_t max_model_bytes = 64;

struct HttpOrigin {
  platform::udp::Address address{};
  std::uint16_t port = 80;
};
// The address and port of an "http://A.B.C.D[:PORT][/...]" URL; nothing for any other form.
std::optional<HttpOrigin> http_origin(std::string_view url);

// The candidate a description gives when its X_accessURL is an http URL on `host`, which
// answered the search: that address and port, and the modelName (empty when absent, longer
// than max_model_bytes or not printable).
std::optional<Candidate> candidate_of_description(std::string_view xml, const platform::udp::Address& host);

// Fetches the description that an answer names (3 s, at most max_description_bytes, no
// redirect) when its location is an http URL on the host that answered and that host may
// be asked (allowed_device_address); the candidate it gives, or nothing.
std::optional<Candidate> candidate_of_answer(const platform::ssdp::Response& answer);

}  // namespace quorix::camera::wifi
