/*
 * Derives a downloaded picture's file name from a Content-Disposition header or else the URL, then
 * cuts it to one file-name component. photo_name chains disposition_name or url_name into
 * plain_component and falls back to fallback_name; numbered_name gives the alternatives for a name
 * already taken.
 */
#include "camera/wifi_names.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace quorix::camera::wifi {

namespace {

// Longer names, counted in bytes, are refused rather than shortened.
constexpr std::size_t max_name_bytes = 255;
constexpr std::string_view plain_prefix = "filename=";
constexpr std::string_view extended_prefix = "filename*=UTF-8''";

// Any byte outside 0x20–0x7E, so every byte of a multi-byte UTF-8 sequence, rejects the whole
// header.
bool visible_ascii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char p = prefix[i];
    if (p >= 'A' && p <= 'Z') p = static_cast<char>(p - 'A' + 'a');
    if (c != p) return false;
  }
  return true;
}

// Windows opens a device, not a file, for these names whatever their extension.
bool device_name(std::string_view name) {
  // The stem is everything before the first dot, so "nul.tar.gz" and "COM1.jpg" both match; "com0"
  // matches too, since any digit is accepted.
  const std::string_view stem = name.substr(0, name.find('.'));
  static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
  for (auto d : plain)
    if (text::iequals_ascii(stem, d)) return true;
  if (stem.size() == 4 && (starts_with_nocase(stem, "com") || starts_with_nocase(stem, "lpt")) && stem[3] >= '0' &&
      stem[3] <= '9')
    return true;
  return false;
}

// A name every system stores as one plain file, or empty.
std::string plain_component(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  // Only the text after the last slash of either kind is kept, e.g. "..\\a/b.jpg" becomes "b.jpg";
  // "." and ".." are refused.
  if (name.empty() || name == "." || name == ".." || name.size() > max_name_bytes) return {};
  for (char c : name)
    if ((c >= 0 && c < 0x20) || c == 0x7F || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return {};
  // A trailing dot or space refuses the name rather than being trimmed.
  if (name.back() == '.' || name.back() == ' ' || device_name(name)) return {};
  return std::string(name);
}

}  // namespace

std::string disposition_name(std::string_view header) {
  if (!visible_ascii(header)) return {};
  std::size_t start = 0;
  // Parts are split at each ';' regardless of quotes; the loop passes once beyond the last ';' so
  // the final part is read, e.g. "attachment; filename=\"a.jpg\"" gives "a.jpg".
  while (start <= header.size()) {
    const std::size_t end = std::min(header.find(';', start), header.size());
    const std::string_view part = text::trim(header.substr(start, end - start));
    // The extended value is returned without percent-decoding.
    if (starts_with_nocase(part, extended_prefix)) return std::string(part.substr(extended_prefix.size()));
    if (starts_with_nocase(part, plain_prefix)) {
      std::string_view value = part.substr(plain_prefix.size());
      // Quotes are removed only when both ends have one; nothing inside is unescaped.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    start = end + 1;
  }
  return {};
}

std::string url_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  while (!url.empty()) {
    const auto slash = url.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (!segment.empty()) return std::string(segment);
    url = url.substr(0, slash);
  }
  return {};
}

std::string photo_name(std::string_view disposition, std::string_view url) {
  std::string name = disposition_name(disposition);
  if (name.empty()) name = url_name(url);
  name = plain_component(name);
  return name.empty() ? fallback_name : name;
}

std::string numbered_name(std::string_view name, int n) {
  // Split at the last dot: "a.b.jpg" with 2 gives "a.b_2.jpg", and ".jpg" gives "_2.jpg".
  const auto dot = name.rfind('.');
  const std::string suffix = "_" + std::to_string(n);
  if (dot == std::string_view::npos) return std::string(name) + suffix;
  return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace quorix::camera::wifi
