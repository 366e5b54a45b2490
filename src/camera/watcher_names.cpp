#include "camera/watcher_names.hpp"

#include <cstring>

#include "base/text.hpp"

namespace quorix::camera {

namespace {

// Control characters and line breaks (C0, DEL, C1, and the Unicode line and paragraph
// separators) each become one '_': a name that holds them would break the lines of the
// printing program's listings and logs, and Windows refuses most of them.
std::string without_controls(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const auto next = [&](std::size_t k) { return i + k < name.size() ? static_cast<unsigned char>(name[i + k]) : 0; };
    if (c < 0x20 || c == 0x7F) {
      out += '_';
    } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      out += '_';
      i += 1;
    } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
      out += '_';
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string camera_file_name(const char* field, std::size_t size) {
  const void* end = std::memchr(field, 0, size);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
  std::string name = without_controls(text::utf8_lossy(std::string_view(field, length)));
  if (const auto cut = name.find_last_of("/\\:"); cut != std::string::npos) name.erase(0, cut + 1);
  if (name == "." || name == "..") return {};
  return name;
}

std::string numbered_name(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string out = std::string(stem) + "_" + std::to_string(n);
  if (has_extension) out += name.substr(dot);
  return out;
}

}  // namespace quorix::camera
