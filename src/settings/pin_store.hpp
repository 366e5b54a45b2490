#pragma once
// What the operator PIN keeps beside its sealed file, in HKEY_LOCAL_MACHINE, where only an
// elevated program may write or delete: that a PIN was set (with its record's digest), and
// the wrong tries in a row.
// The launcher runs elevated; a program of the same user that is not cannot remove either,
// so deleting or garbling the PIN file locks the kiosk instead of opening it, and a restart
// does not give the free tries back.
#include <expected>
#include <string>
#include <string_view>

#include "settings/operator_pin.hpp"

namespace quorix::settings {

inline constexpr const char* pin_store_key = "SOFTWARE\\Quorix\\Launcher";

// Whether a PIN was set; true as well when the store cannot be read (fail closed).
bool pin_marker_set();
// Whether the mark was made for this sealed PIN record (it keeps the record's SHA-256): a
// record that a program of the user sealed and put in the file's place matches nothing.
bool pin_marker_matches(std::string_view record);
std::expected<void, std::string> write_pin_marker(std::string_view record);
std::expected<void, std::string> remove_pin_marker();

// The wrong tries in a row and the wait they impose. None when nothing is stored; a value
// that cannot be read counts as the free tries used up, with the first wait.
PinAttempts read_pin_tries();
// One value, replaced whole.
std::expected<void, std::string> write_pin_tries(const PinAttempts& tries);

}  // namespace quorix::settings
