#pragma once
// The registry: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER with typed values.
// On Linux a file-backed store stands in for it (see the README).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quorix::platform::registry {

enum class Hive { local_machine, current_user };

enum class Type : std::uint32_t {
  none = 0,
  sz = 1,
  expand_sz = 2,
  binary = 3,
  dword = 4,
  multi_sz = 7,
  qword = 11,
};

// A value as the registry holds it: its type and raw data (strings as UTF-16LE with
// their terminating NULs, as Windows stores them).
struct Value {
  Type type = Type::none;
  std::vector<std::uint8_t> data;

  static Value string(std::string_view utf8, Type type = Type::sz);
  static Value dword(std::uint32_t v);
};

enum Access : unsigned { access_read = 1, access_set_value = 2, access_create_sub_key = 4 };

// Opens an existing key with the given access; the system's error text on failure
// (not found, access denied).
std::expected<void, std::string> open_key(Hive hive, const std::string& key, unsigned access);

std::expected<Value, std::string> get_value(Hive hive, const std::string& key, const std::string& name);
std::expected<void, std::string> set_value(Hive hive, const std::string& key, const std::string& name,
                                           const Value& value);
// A missing value reports the system's not-found text.
std::expected<void, std::string> delete_value(Hive hive, const std::string& key, const std::string& name);
std::expected<std::vector<std::string>, std::string> sub_keys(Hive hive, const std::string& key);
std::expected<std::vector<std::string>, std::string> value_names(Hive hive, const std::string& key);

// True when the error text of a call above means "value or key not found".
bool is_not_found(const std::string& error);

}  // namespace quorix::platform::registry
