/*
 * Makes and recognises names with 16 random lowercase hexadecimal digits between a prefix and a
 * suffix.
 */
#include <cstdint>

#include "platform/random.hpp"
#include "platform/unique_files.hpp"

namespace quorix::platform {

namespace {
constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::size_t random_digits = 16;
}  // namespace

std::string unique_name(std::string_view prefix, std::string_view suffix) {
  // 8 random bytes give the 16 digits, high nibble first: byte 0x3a becomes "3a".
  std::uint8_t bytes[random_digits / 2];
  random::fill(bytes, sizeof bytes);
  std::string name(prefix);
  for (auto b : bytes) {
    name.push_back(hex_digits[b >> 4]);
    name.push_back(hex_digits[b & 0xF]);
  }
  name.append(suffix);
  return name;
}

bool is_unique_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() != prefix.size() + random_digits + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  const auto digits = name.substr(prefix.size(), random_digits);
  // Uppercase digits fail, since hex_digits holds lowercase only, as unique_name writes them.
  return digits.find_first_not_of(hex_digits) == std::string_view::npos;
}

}  // namespace quorix::platform
