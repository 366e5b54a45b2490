// The registry on Linux: a JSON file standing in for HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER. Its path is QUORIX_REGISTRY_FILE, else
// $HOME/.local/share/quorix/registry.json. Layout:
//   { "HKLM": { "SOFTWARE\\Vendor\\App": { "Name": {"type": "REG_SZ", "data": "text"} } },
//     "HKCU": { ... } }
// Key paths and value names compare without regard to case, as on Windows. "data" is a
// string (REG_SZ, REG_EXPAND_SZ), an array of strings (REG_MULTI_SZ) or a number
// (REG_DWORD, REG_QWORD); any type may instead carry "hex": the raw bytes, so tests can
// seed malformed data. A key exists when it is listed or has a listed sub-key.
// Writing under HKLM needs administrator rights: root, unless QUORIX_SIM_ELEVATED says
// 0 (or 1).
#include "platform/registry.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "base/bounded_json.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "base/utf16.hpp"
#include "platform/environment.hpp"
#include "platform/replace_file.hpp"

namespace quorix::platform::registry {

namespace {

// Held by every public call for its whole load, change and save, so two writers in this process
// cannot each start from the same store and lose the other's change; it also guards the static
// cache inside load().
std::mutex store_mutex;

// The variable, when set, wins outright; without HOME the path falls back to one relative to the
// current folder.
std::filesystem::path store_path() {
  if (auto p = platform::environment::get("QUORIX_REGISTRY_FILE")) return *p;
  return std::filesystem::path(platform::environment::get("HOME").value_or(".")) / ".local" / "share" / "quorix" /
         "registry.json";
}

// Any hive other than local_machine maps to "HKCU".
const char* hive_name(Hive h) { return h == Hive::local_machine ? "HKLM" : "HKCU"; }

// Keys that every Windows installation has.
bool is_standard_key(Hive hive, std::string_view key) {
  // These keys count as existing even when the store lists none of them, so opening or listing
  // them succeeds on an empty or absent file. The key must already be normalized; case is ignored,
  // so "software" matches in either hive.
  static constexpr std::string_view lm[] = {"SOFTWARE",
                                            "SOFTWARE\\Microsoft",
                                            "SOFTWARE\\Microsoft\\Windows",
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                            "SOFTWARE\\WOW6432Node",
                                            "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
  static constexpr std::string_view cu[] = {"Software", "Software\\Microsoft", "Software\\Microsoft\\Windows",
                                            "Software\\Microsoft\\Windows\\CurrentVersion",
                                            "Software\\Microsoft\\Windows\\CurrentVersion\\Run"};
  if (hive == Hive::local_machine) {
    for (auto k : lm)
      if (text::iequals_ascii(k, key)) return true;
  } else {
    for (auto k : cu)
      if (text::iequals_ascii(k, key)) return true;
  }
  return false;
}

std::string normalize(std::string_view key) {
  std::string k(text::trim(key));
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  return k;
}

constexpr const char* corrupt_store = "Registre illisible : ";  // + path + " : " + detail
constexpr const char* not_a_store = "ce n'est pas un registre JSON";

// is_not_found compares against this exact text, so every missing key or value must be reported
// through it.
std::string not_found() { return files::system_error_text(ENOENT); }
std::string access_denied() { return files::system_error_text(EACCES); }

// When the variable is present it decides alone: only "1" after trimming counts as elevated, so
// any other value makes even root unelevated.
bool elevated() {
  if (auto v = platform::environment::get("QUORIX_SIM_ELEVATED")) return text::trim(*v) == "1";
  return ::geteuid() == 0;
}

// The parsed store, reused while the file is unchanged: inventories read hundreds of
// values in a row.
struct Cached {
  // Path, modification time, size and inode must all match to reuse the parse; replace_file writes
  // a new file and renames it in, so a rewrite normally changes the inode even within one time
  // tick.
  std::filesystem::path path;
  struct timespec mtime {};
  off_t size = -1;
  ino_t inode = 0;
  // Shared and const: a caller keeps its snapshot alive even after a newer parse replaces the
  // cache.
  std::shared_ptr<const json> doc;
};

// The store must be a JSON object whose hives, when present, are objects.
bool well_formed(const json& doc) {
  if (!doc.is_object()) return false;
  for (auto hive : {Hive::local_machine, Hive::current_user})
    if (auto it = doc.find(hive_name(hive)); it != doc.end() && !it->is_object()) return false;
  return true;
}

std::unexpected<std::string> unreadable(const std::filesystem::path& path, const std::string& detail) {
  return std::unexpected(corrupt_store + path.string() + " : " + detail);
}

// An absent file is an empty store. A file that cannot be read or parsed is reported, so
// that a write never replaces it with a store that lost its keys. Callers hold store_mutex.
std::expected<std::shared_ptr<const json>, std::string> load() {
  // Only ever touched under store_mutex. The empty store returned for an absent file is never
  // cached, so a file created later is seen at once.
  static Cached cache;
  static const auto empty = std::make_shared<const json>(json::object());
  auto path = store_path();
  struct stat st {};
  // Any stat failure other than a missing file, such as a folder that cannot be searched, is
  // reported rather than read as empty.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return empty;
    return unreadable(path, files::system_error_text(errno));
  }
  if (cache.doc && cache.path == path && cache.size == st.st_size && cache.inode == st.st_ino &&
      cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return cache.doc;
  // Cleared so that a read failure which leaves errno unset is reported as EIO; a directory at the
  // path reports EISDIR.
  errno = 0;
  // A file over the size limit is refused from stat alone, before any byte is read.
  if (static_cast<std::uintmax_t>(st.st_size) > bounded_json::settings_file.max_bytes)
    return unreadable(path, files::system_error_text(EFBIG));
  auto bytes = files::read_bounded(path, bounded_json::settings_file.max_bytes);
  if (!bytes) return unreadable(path, files::system_error_text(S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EIO));
  // A parse failure yields a value that is not an object, which well_formed then rejects.
  auto doc = bounded_json::parse_or_discarded(*bytes, bounded_json::settings_file);
  if (!well_formed(doc)) return unreadable(path, not_a_store);
  // The cache changes only after a good parse; after a failure the next call stats the file again
  // and retries.
  cache = Cached{path, st.st_mtim, st.st_size, st.st_ino, std::make_shared<const json>(std::move(doc))};
  return cache.doc;
}

// A missing hive reads as an empty object, so lookups in it find nothing.
const json& hive_of(const json& doc, Hive hive) {
  static const json empty = json::object();
  auto it = doc.find(hive_name(hive));
  return (it != doc.end() && it->is_object()) ? *it : empty;
}

// Stored names are normalized before comparing, so an entry written as "\\SOFTWARE\\App\\" matches
// "software\\app"; the key passed in must be normalized already. When entries differ only by case,
// the first in iteration order wins.
const json* find_key(const json& hive_doc, std::string_view key) {
  for (auto& [name, value] : hive_doc.items()) {
    if (text::iequals_ascii(normalize(name), key)) return &value;
  }
  return nullptr;
}

// Creates the folder if needed and writes the document indented by two spaces through
// replace_file.
std::expected<void, std::string> save(const json& doc) {
  auto path = store_path();
  if (auto made = files::ensure_folder(path.parent_path()); !made) return made;
  return platform::replace_file(path, doc.dump(2));
}

// Creates the hive, or replaces a non-object there, so a writer can always add keys.
json& hive_of(json& doc, Hive hive) {
  auto& h = doc[hive_name(hive)];
  if (!h.is_object()) h = json::object();
  return h;
}

json* find_key(json& hive_doc, std::string_view key) {
  for (auto& [name, value] : hive_doc.items()) {
    if (text::iequals_ascii(normalize(name), key)) return &value;
  }
  return nullptr;
}

// An empty key is the hive root and always exists. Otherwise a listed name with a longer remainder
// implies its parents: listing "A\\B\\C" makes "A" and "A\\B" exist.
bool key_exists(const json& hive_doc, Hive hive, std::string_view key) {
  if (key.empty() || is_standard_key(hive, key) || find_key(hive_doc, key)) return true;
  std::string prefix = std::string(key) + "\\";
  for (auto& [name, _] : hive_doc.items()) {
    std::string n = normalize(name);
    if (n.size() > prefix.size() && text::iequals_ascii(std::string_view(n).substr(0, prefix.size()), prefix))
      return true;
  }
  return false;
}

// UTF-8 to UTF-16LE plus a terminating NUL: "ab" becomes 61 00 62 00 00 00.
std::vector<std::uint8_t> sz_bytes(std::string_view s) {
  auto units = utf16::from_utf8(s);
  units.push_back(u'\0');
  return utf16::to_le_bytes(units);
}

// Exact, case-sensitive match; an unknown name gives nullopt, which decode_value turns into
// REG_NONE.
std::optional<Type> parse_type(const std::string& t) {
  static const std::pair<const char*, Type> names[] = {
      {"REG_SZ", Type::sz},       {"REG_EXPAND_SZ", Type::expand_sz}, {"REG_BINARY", Type::binary},
      {"REG_DWORD", Type::dword}, {"REG_MULTI_SZ", Type::multi_sz},   {"REG_QWORD", Type::qword},
      {"REG_NONE", Type::none}};
  for (auto& [n, ty] : names)
    if (t == n) return ty;
  return std::nullopt;
}

const char* type_name(Type t) {
  switch (t) {
    case Type::sz: return "REG_SZ";
    case Type::expand_sz: return "REG_EXPAND_SZ";
    case Type::binary: return "REG_BINARY";
    case Type::dword: return "REG_DWORD";
    case Type::multi_sz: return "REG_MULTI_SZ";
    case Type::qword: return "REG_QWORD";
    default: return "REG_NONE";
  }
}

// Reads digit pairs and stops at the first non-hex character; a lone trailing digit is dropped, so
// "0a1" and "0aZZ11" both give {0x0a}.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = nib(hex[i]), lo = nib(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// "hex" wins over "data" whatever the type. A "data" of the wrong kind, such as a number under
// REG_SZ, leaves the type set and the bytes empty.
Value decode_value(const json& v) {
  Value out;
  if (!v.is_object()) return out;
  out.type = parse_type(v.value("type", "REG_NONE")).value_or(Type::none);
  if (auto hex = v.find("hex"); hex != v.end() && hex->is_string()) {
    out.data = from_hex(hex->get<std::string>());
    return out;
  }
  auto data = v.find("data");
  if (data == v.end()) return out;
  switch (out.type) {
    case Type::sz:
    case Type::expand_sz:
      if (data->is_string()) out.data = sz_bytes(data->get<std::string>());
      break;
    // Each string ends with a NUL and one more closes the list: ["a","b"] gives 10 bytes; an empty
    // array gives one NUL (2 bytes). Non-string entries are skipped.
    case Type::multi_sz:
      if (data->is_array()) {
        std::u16string all;
        for (const auto& s : *data) {
          if (!s.is_string()) continue;
          all += utf16::from_utf8(s.get<std::string>());
          all.push_back(u'\0');
        }
        all.push_back(u'\0');
        out.data = utf16::to_le_bytes(all);
      }
      break;
    case Type::dword:
    case Type::qword:
      // Little-endian, cut to the type's width: 258 as REG_DWORD becomes 02 01 00 00.
      if (data->is_number_integer()) {
        auto n = data->get<std::uint64_t>();
        size_t width = out.type == Type::dword ? 4 : 8;
        for (size_t i = 0; i < width; ++i) out.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
      }
      break;
    default: break;
  }
  return out;
}

// Writes readable "data" only when decoding it would give back the same bytes; anything else,
// including every REG_MULTI_SZ and REG_QWORD, is stored as "hex".
json encode_value(const Value& v) {
  json out{{"type", type_name(v.type)}};
  if ((v.type == Type::sz || v.type == Type::expand_sz) && v.data.size() % 2 == 0 && v.data.size() >= 2 &&
      v.data[v.data.size() - 1] == 0 && v.data[v.data.size() - 2] == 0) {
    // The two-byte terminator is excluded; an inner NUL or text that does not survive the UTF-8
    // round trip falls through to hex.
    auto units = utf16::from_le_bytes(v.data.data(), v.data.size() - 2);
    if (units.find(u'\0') == std::u16string::npos) {
      auto text = utf16::to_utf8(units);
      if (utf16::from_utf8(text) == units) {
        out["data"] = text;
        return out;
      }
    }
  }
  // Only exactly four bytes become a number; other lengths keep their raw bytes as hex.
  if (v.type == Type::dword && v.data.size() == 4) {
    std::uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n |= std::uint32_t(v.data[i]) << (8 * i);
    out["data"] = n;
    return out;
  }
  out["hex"] = text::to_hex(v.data.data(), v.data.size());
  return out;
}

// A writer's checks: the key exists and, under HKLM, the process may write there.
std::expected<void, std::string> check_writable(const json& hive_doc, Hive hive, const std::string& key) {
  if (!key_exists(hive_doc, hive, key)) return std::unexpected(not_found());
  if (hive == Hive::local_machine && !elevated()) return std::unexpected(access_denied());
  return {};
}

// Removes the value whose name matches without regard to case; false when there is none.
bool erase_value(json& values, const std::string& name) {
  if (!values.is_object()) return false;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (text::iequals_ascii(it.key(), name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

Value Value::string(std::string_view utf8, Type type) { return Value{type, sz_bytes(utf8)}; }

// Little-endian: 0x01020304 becomes 04 03 02 01.
Value Value::dword(std::uint32_t v) {
  Value out{Type::dword, {}};
  for (size_t i = 0; i < 4; ++i) out.data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

bool is_not_found(const std::string& error) { return error == not_found(); }

// Existence is checked first; under HKLM only the set-value and create-sub-key bits need
// elevation, so read access passes for anyone.
std::expected<void, std::string> open_key(Hive hive, const std::string& key, unsigned access) {
  std::lock_guard lock(store_mutex);
  auto doc = load();
  if (!doc) return std::unexpected(doc.error());
  if (!key_exists(hive_of(**doc, hive), hive, normalize(key))) return std::unexpected(not_found());
  if ((access & (access_set_value | access_create_sub_key)) && hive == Hive::local_machine && !elevated())
    return std::unexpected(access_denied());
  return {};
}

// A key that exists only as a standard key or through a sub-key has no value object here, so every
// name in it reports not found.
std::expected<Value, std::string> get_value(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard lock(store_mutex);
  auto doc = load();
  if (!doc) return std::unexpected(doc.error());
  const auto& h = hive_of(**doc, hive);
  auto k = normalize(key);
  const json* values = find_key(h, k);
  if (!values || !values->is_object()) return std::unexpected(not_found());
  for (auto& [n, v] : values->items()) {
    if (text::iequals_ascii(n, name)) return decode_value(v);
  }
  return std::unexpected(not_found());
}

std::expected<void, std::string> set_value(Hive hive, const std::string& key, const std::string& name,
                                           const Value& value) {
  std::lock_guard lock(store_mutex);
  auto loaded = load();
  if (!loaded) return std::unexpected(loaded.error());
  // A copy: the cached document is shared and const, and stays untouched if the save fails.
  json doc = **loaded;
  auto& h = hive_of(doc, hive);
  auto k = normalize(key);
  // A missing key is created, as RegCreateKeyExW does on Windows; HKLM still needs elevation.
  if (hive == Hive::local_machine && !elevated()) return std::unexpected(access_denied());
  json* values = find_key(h, k);
  // A missing key, or an entry that is not an object, becomes an empty value object under the
  // normalized name.
  if (!values || !values->is_object()) values = &(h[k] = json::object());
  erase_value(*values, name);
  (*values)[name] = encode_value(value);
  return save(doc);
}

std::expected<void, std::string> delete_value(Hive hive, const std::string& key, const std::string& name) {
  std::lock_guard lock(store_mutex);
  auto loaded = load();
  if (!loaded) return std::unexpected(loaded.error());
  json doc = **loaded;
  auto& h = hive_of(doc, hive);
  auto k = normalize(key);
  // Unlike set_value, the key must already exist.
  if (auto ok = check_writable(h, hive, k); !ok) return ok;
  json* values = find_key(h, k);
  if (!values || !values->is_object() || !erase_value(*values, name)) return std::unexpected(not_found());
  return save(doc);
}

std::expected<std::vector<std::string>, std::string> sub_keys(Hive hive, const std::string& key) {
  std::lock_guard lock(store_mutex);
  auto doc = load();
  if (!doc) return std::unexpected(doc.error());
  const auto& h = hive_of(**doc, hive);
  auto k = normalize(key);
  if (!key_exists(h, hive, k)) return std::unexpected(not_found());
  // With an empty key every listed name qualifies and its first segment is a child.
  std::string prefix = k.empty() ? "" : k + "\\";
  std::vector<std::string> out;
  for (auto& [name, _] : h.items()) {
    std::string n = normalize(name);
    if (n.size() <= prefix.size() || !text::iequals_ascii(std::string_view(n).substr(0, prefix.size()), prefix))
      continue;
    // Takes the segment up to the next backslash: for key "A", names "A\\B\\C", "a\\b" and "A\\D"
    // give ["B", "D"], keeping the first spelling seen. Standard keys not in the file are not
    // listed.
    std::string child = n.substr(prefix.size(), n.find('\\', prefix.size()) - prefix.size());
    bool seen = false;
    for (const auto& o : out) seen = seen || text::iequals_ascii(o, child);
    if (!seen) out.push_back(child);
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> value_names(Hive hive, const std::string& key) {
  std::lock_guard lock(store_mutex);
  auto doc = load();
  if (!doc) return std::unexpected(doc.error());
  const auto& h = hive_of(**doc, hive);
  auto k = normalize(key);
  // A key that exists only implicitly returns an empty list rather than not found; names keep
  // their stored case.
  if (!key_exists(h, hive, k)) return std::unexpected(not_found());
  std::vector<std::string> out;
  if (const json* values = find_key(h, k); values && values->is_object()) {
    for (auto& [n, _] : values->items()) out.push_back(n);
  }
  return out;
}

}  // namespace quorix::platform::registry
