// libFuzzer target: the readers of the camera's answers take any bytes without failing,
// and the versions they choose are always ones that can stand in a URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "camera/ccapi_json.hpp"
#include "camera/wifi_names.hpp"

namespace ccapi = quorix::camera::ccapi;
namespace wifi = quorix::camera::wifi;

namespace {

bool plain(std::string_view text) {
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto names = ccapi::probe_versions(body)) {
    if (!plain(ccapi::choose_version(*names))) std::abort();
  }
  if (const auto polling = ccapi::polling_version(body); polling && !plain(*polling)) std::abort();
  if (const auto urls = ccapi::added_contents(body)) {
    for (const auto& url : *urls) {
      const auto name = wifi::photo_name(body.substr(0, 200), url);
      if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") std::abort();
    }
  }
  const auto name = wifi::photo_name(body, body);
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") std::abort();
  return 0;
}
