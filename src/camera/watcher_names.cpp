#include "camera/watcher_names.hpp"

#include <cstring>

#include "base/text.hpp"

namespace quorix::camera {

std::string camera_file_name(const char* field, std::size_t size) {
  const void* end = std::memchr(field, 0, size);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
  std::string name = text::utf8_lossy(std::string_view(field, length));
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
