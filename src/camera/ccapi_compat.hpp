#pragma once
// Which Canon cameras offer the Camera Control API (CCAPI) that Wi-Fi download needs, and
// which of them must first be activated with Canon's tool. Cameras are recognised by a
// piece of the description the camera watcher reports.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace quorix::camera {

struct CcapiModel {
  std::string_view name;
  std::vector<std::string_view> match_texts;
  std::string_view category;
  bool activation_required = false;
};

// The supported cameras, in the order the Software page lists them.
const std::vector<CcapiModel>& ccapi_models();
// Texts naming cameras known to lack CCAPI.
const std::vector<std::string_view>& ccapi_unsupported_texts();

struct CcapiCompat {
  std::string level;  // "compatible", "not_compatible" or "unknown"
  std::optional<std::string> canonical_model;
  bool activation_required = false;
};
ordered_json to_json(const CcapiCompat& c);

// Texts are compared without regard to the case of ASCII letters, anywhere in the
// description. The longest supported text found decides, the earlier row on a tie, so
// "EOS R10" is not taken for "EOS R1".
CcapiCompat check_ccapi_compat(std::string_view description);

// name, activation_required and category of each supported camera, in table order.
ordered_json list_ccapi_compatible_models();

}  // namespace quorix::camera
