/*
 * Adapts the runtime connection's settings interface to steamvr::LiveSettings, so that settings
 * reads and writes reach the running SteamVR. Every getter and setter goes through call, which
 * takes the connection through with_connection, looks the settings interface up afresh and turns
 * the runtime's error code into the expected's error. open_runtime_settings checks once that the
 * interface can be found before it hands out an object.
 */
#include "vr/live_settings.hpp"

#include <cstring>
#include <vector>

#include "vr/connection.hpp"

namespace quorix::vr {

namespace {

// Settings strings are short names and paths; a longer value is read again with room for it.
constexpr std::uint32_t first_string_size = 4096;
// Strings are tried at 4096, 16384, 65536, 262144 and 1048576 bytes; the next step, 4194304,
// passes this bound and ends the loop.
constexpr std::uint32_t max_string_size = 1u << 20;
// The error that call returns when no value was produced because the settings interface could not
// be found.
constexpr std::int32_t settings_unavailable = 1;

class RuntimeSettings final : public steamvr::LiveSettings {
 public:
  std::expected<bool, int> get_bool(const std::string& section, const std::string& key) override {
    return call<bool>([&](api::Settings& s, std::int32_t* e) { return s.get_bool(section.c_str(), key.c_str(), e); });
  }
  std::expected<std::int32_t, int> get_int32(const std::string& section, const std::string& key) override {
    return call<std::int32_t>(
        [&](api::Settings& s, std::int32_t* e) { return s.get_int32(section.c_str(), key.c_str(), e); });
  }
  std::expected<float, int> get_float(const std::string& section, const std::string& key) override {
    return call<float>([&](api::Settings& s, std::int32_t* e) { return s.get_float(section.c_str(), key.c_str(), e); });
  }
  std::expected<std::string, int> get_string(const std::string& section, const std::string& key) override {
    return call<std::string>([&](api::Settings& s, std::int32_t* e) {
      // The runtime cuts a long value to the buffer without a word: a value that fills it is
      // read again with more room.
      for (std::uint32_t size = first_string_size; size <= max_string_size; size *= 4) {
        std::vector<char> buffer(size, '\0');
        *e = 0;
        s.get_string(section.c_str(), key.c_str(), buffer.data(), size, e);
        // A runtime error ends the read at once, and call returns the code left in *e.
        if (*e != api::settings_ok) return std::string();
        // Forces a terminator so that strlen stays inside the buffer whatever the runtime wrote.
        buffer.back() = '\0';
        const std::size_t length = std::strlen(buffer.data());
        // A value that exactly fills the buffer looks like a cut one. With 5000 characters, the
        // 4096 buffer gives length 4095, and 4095 + 1 is not below 4096, so the read is repeated
        // at 16384, where 5001 < 16384 returns it.
        if (length + 1 < size) return std::string(buffer.data(), length);
      }
      *e = api::settings_read_failed;
      return std::string();
    });
  }
  std::expected<void, int> set_bool(const std::string& section, const std::string& key, bool value) override {
    return set([&](api::Settings& s, std::int32_t* e) { s.set_bool(section.c_str(), key.c_str(), value, e); });
  }
  std::expected<void, int> set_int32(const std::string& section, const std::string& key, std::int32_t value) override {
    return set([&](api::Settings& s, std::int32_t* e) { s.set_int32(section.c_str(), key.c_str(), value, e); });
  }
  std::expected<void, int> set_float(const std::string& section, const std::string& key, float value) override {
    return set([&](api::Settings& s, std::int32_t* e) { s.set_float(section.c_str(), key.c_str(), value, e); });
  }
  std::expected<void, int> set_string(const std::string& section, const std::string& key,
                                      const std::string& value) override {
    return set(
        [&](api::Settings& s, std::int32_t* e) { s.set_string(section.c_str(), key.c_str(), value.c_str(), e); });
  }
  std::expected<void, int> remove_key(const std::string& section, const std::string& key) override {
    return set([&](api::Settings& s, std::int32_t* e) { s.remove_key_in_section(section.c_str(), key.c_str(), e); });
  }

 private:
  template <class T, class Body>
  std::expected<T, int> call(Body body) {
    // Stays settings_unavailable when the interface lookup fails; otherwise the body's value or
    // error replaces it.
    std::expected<T, int> out = std::unexpected(settings_unavailable);
    with_connection([&](Connection& c) {
      auto settings = find_interface<api::Settings>(c);
      if (!settings) return;
      std::int32_t error = 0;
      // The error starts at 0, so only a nonzero code written during the body counts as a failure.
      T value = body(**settings, &error);
      if (error != 0)
        out = std::unexpected(error);
      else
        out = std::move(value);
    });
    return out;
  }
  template <class Body>
  std::expected<void, int> set(Body body) {
    // Setters have no result, so the body is wrapped to return a dummy true and reuse call's error
    // mapping.
    auto done = call<bool>([&](api::Settings& s, std::int32_t* e) {
      body(s, e);
      return true;
    });
    if (!done) return std::unexpected(done.error());
    return {};
  }
};

}  // namespace

std::expected<std::unique_ptr<steamvr::LiveSettings>, std::string> open_runtime_settings() {
  if (auto opened = open_connection(); !opened) return std::unexpected(opened.error());
  // Stays a success unless the lookup made inside the connection lock fails, whose text then
  // becomes the caller's error.
  std::expected<void, std::string> found;
  with_connection([&](Connection& c) {
    if (auto s = find_interface<api::Settings>(c); !s) found = std::unexpected(s.error());
  });
  if (!found) return std::unexpected(found.error());
  return std::make_unique<RuntimeSettings>();
}

void install_live_settings_opener() {
  // The opener can only yield a pointer, so the reason for a failure is dropped and null is
  // returned.
  steamvr::set_live_settings_opener([]() -> std::unique_ptr<steamvr::LiveSettings> {
    auto settings = open_runtime_settings();
    return settings ? std::move(*settings) : nullptr;
  });
}

}  // namespace quorix::vr
