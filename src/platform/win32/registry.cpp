/*
 * Reads, writes, deletes and lists registry values and sub-keys under the local-machine or
 * current-user hive. Each public call opens a Key with only the rights it needs, converts the
 * UTF-8 names to UTF-16, and closes the handle when the Key leaves scope. A failing LSTATUS
 * becomes the system's error text inside std::unexpected, and is_not_found recognises the
 * not-found case by comparing against that same text. A Value holds a registry type number and raw
 * bytes in little-endian order.
 */
#include "platform/registry.hpp"

#include <windows.h>

#include "base/utf16.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform::registry {

namespace {

// Any hive other than local_machine maps to the current user's root.
HKEY root_of(Hive hive) { return hive == Hive::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

REGSAM rights_of(unsigned access) {
  REGSAM rights = 0;
  if (access & access_read) rights |= KEY_READ;
  if (access & access_set_value) rights |= KEY_SET_VALUE;
  if (access & access_create_sub_key) rights |= KEY_CREATE_SUB_KEY;
  // With no known access bit set, the key is opened for reading, so access 0 still succeeds on a
  // readable key.
  return rights ? rights : KEY_READ;
}

std::unexpected<std::string> failure(LSTATUS status) {
  return std::unexpected(win32::error_text(static_cast<DWORD>(status)));
}

// Owns at most one key handle; it cannot be copied and closes the handle on destruction only when
// an open succeeded.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (handle_) ::RegCloseKey(handle_);
  }
  HKEY get() const { return handle_; }
  // Gives the Win32 open and create calls the address to store the new handle in.
  HKEY* out() { return &handle_; }

 private:
  HKEY handle_ = nullptr;
};

// On failure the handle stays null, so the Key's destructor does nothing.
std::expected<void, std::string> open(Key& key, Hive hive, const std::string& path, REGSAM rights) {
  const LSTATUS status = ::RegOpenKeyExW(root_of(hive), win32::widen(path).c_str(), 0, rights, key.out());
  if (status != ERROR_SUCCESS) return failure(status);
  return {};
}

// REG_SZ data: the UTF-16 units plus a terminating zero unit, so "ab" gives three units and six
// bytes.
std::vector<std::uint8_t> sz_bytes(std::string_view s) {
  auto units = utf16::from_utf8(s);
  units.push_back(u'\0');
  return utf16::to_le_bytes(units);
}

// Names of sub-keys or values, one index after another, until the system says there are
// no more. The buffer grows when a name does not fit.
template <typename Enumerate>
std::expected<std::vector<std::string>, std::string> names_of(Enumerate enumerate) {
  std::vector<std::string> out;
  // Starts at 256 wide characters and doubles whenever a name does not fit.
  std::wstring buffer(256, L'\0');
  for (DWORD index = 0;;) {
    // In and out: the buffer's capacity on the way in, the name's length without its terminating
    // zero on the way out.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LSTATUS status = enumerate(index, buffer.data(), &length);
    // The only successful exit: the system reports no entry at this index.
    if (status == ERROR_NO_MORE_ITEMS) return out;
    if (status == ERROR_MORE_DATA) {
      buffer.resize(buffer.size() * 2);
      // The index is not advanced, so the same entry is asked for again with the larger buffer.
      continue;
    }
    if (status != ERROR_SUCCESS) return failure(status);
    out.push_back(win32::narrow(std::wstring_view(buffer.data(), length)));
    ++index;
  }
}

}  // namespace

// The caller's type is kept as given; only the bytes come from the UTF-8 text.
Value Value::string(std::string_view utf8, Type type) { return Value{type, sz_bytes(utf8)}; }

Value Value::dword(std::uint32_t v) {
  Value out{Type::dword, {}};
  // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
  for (size_t i = 0; i < 4; ++i) out.data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

bool is_not_found(const std::string& error) {
  // Computed once, on the first call; errors travel as text, so the match is on the exact message.
  static const std::string not_found = win32::error_text(ERROR_FILE_NOT_FOUND);
  return error == not_found;
}

std::expected<void, std::string> open_key(Hive hive, const std::string& key, unsigned access) {
  // The key is opened and closed at once: the result says only whether it exists and grants these
  // rights.
  Key k;
  return open(k, hive, key, rights_of(access));
}

std::expected<Value, std::string> get_value(Hive hive, const std::string& key, const std::string& name) {
  Key k;
  if (auto opened = open(k, hive, key, KEY_QUERY_VALUE); !opened) return std::unexpected(opened.error());
  const std::wstring wname = win32::widen(name);
  Value out;
  DWORD size = 0;
  // With no buffer, the call reports only the size the data needs.
  LSTATUS status = ::RegQueryValueExW(k.get(), wname.c_str(), nullptr, nullptr, nullptr, &size);
  // The value can grow between the two calls: ask again with the size the system reports.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    // Takes the size last reported; if the value grew meanwhile, the call below answers
    // ERROR_MORE_DATA with the new size and the loop runs again.
    out.data.resize(size);
    DWORD type = REG_NONE;
    status = ::RegQueryValueExW(k.get(), wname.c_str(), nullptr, &type, out.data.data(), &size);
    if (status == ERROR_SUCCESS) {
      // Shrinks to the byte count actually written.
      out.data.resize(size);
      // The Win32 type number is cast straight into Type.
      out.type = static_cast<Type>(type);
      return out;
    }
  }
  return failure(status);
}

std::expected<void, std::string> set_value(Hive hive, const std::string& key, const std::string& name,
                                           const Value& value) {
  // The key is created when missing, as the Linux store does: RegSetValueExW needs an open key.
  Key k;
  // Opens the key when it exists, creates it otherwise.
  LSTATUS status = ::RegCreateKeyExW(root_of(hive), win32::widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, k.out(), nullptr);
  if (status != ERROR_SUCCESS) return failure(status);
  status = ::RegSetValueExW(k.get(), win32::widen(name).c_str(), 0, static_cast<DWORD>(value.type), value.data.data(),
                            static_cast<DWORD>(value.data.size()));
  if (status != ERROR_SUCCESS) return failure(status);
  return {};
}

std::expected<void, std::string> delete_value(Hive hive, const std::string& key, const std::string& name) {
  Key k;
  // A missing key returns the open error, which is_not_found recognises.
  if (auto opened = open(k, hive, key, KEY_SET_VALUE); !opened) return opened;
  const LSTATUS status = ::RegDeleteValueW(k.get(), win32::widen(name).c_str());
  if (status != ERROR_SUCCESS) return failure(status);
  return {};
}

std::expected<std::vector<std::string>, std::string> sub_keys(Hive hive, const std::string& key) {
  Key k;
  if (auto opened = open(k, hive, key, KEY_ENUMERATE_SUB_KEYS); !opened) return std::unexpected(opened.error());
  // k stays open until names_of has returned, because the lambda uses it by reference within this
  // call.
  return names_of([&](DWORD index, wchar_t* name, DWORD* length) {
    return ::RegEnumKeyExW(k.get(), index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

std::expected<std::vector<std::string>, std::string> value_names(Hive hive, const std::string& key) {
  Key k;
  // RegEnumValueW needs only the query right.
  if (auto opened = open(k, hive, key, KEY_QUERY_VALUE); !opened) return std::unexpected(opened.error());
  return names_of([&](DWORD index, wchar_t* name, DWORD* length) {
    return ::RegEnumValueW(k.get(), index, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace quorix::platform::registry
