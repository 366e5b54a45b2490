#pragma once
// Per-user data protection: data sealed for the current user, readable back only by them.
#include <expected>
#include <string>
#include <string_view>

namespace quorix::platform::data_protection {

std::expected<std::string, std::string> protect(std::string_view plain);
std::expected<std::string, std::string> unprotect(std::string_view sealed);

}  // namespace quorix::platform::data_protection
