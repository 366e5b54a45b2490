#pragma once
// The file name of a downloaded picture. The camera names it (Content-Disposition, or the
// last segment of its URL), so the name is hostile: it is cut to one plain component that
// every system can hold, never a path, a device name or a hidden trick.
#include <string>
#include <string_view>

namespace quorix::camera::wifi {

inline constexpr const char* fallback_name = "photo.jpg";
// The highest number tried by numbered_name before a download is refused.
inline constexpr int max_name_number = 999;

// The name given by a Content-Disposition of visible ASCII: the first part `filename=` (its
// surrounding double quotes removed) or `filename*=UTF-8''` (its value as is); empty when
// there is none.
std::string disposition_name(std::string_view header);

// The last non-empty segment of the URL's path between "/", without query or fragment; empty
// when there is none.
std::string url_name(std::string_view url);

// The name to save under: the disposition's, else the URL's, reduced to a plain component;
// fallback_name when nothing usable is left.
std::string photo_name(std::string_view disposition, std::string_view url);

// The n-th alternative of a taken name: "<stem>_<n><.ext>", split at the last dot;
// "<name>_<n>" for a name without a dot.
std::string numbered_name(std::string_view name, int n);

}  // namespace quorix::camera::wifi
