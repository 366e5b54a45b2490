#pragma once
// The operator PIN that guards kiosk mode: turning it off, uninstalling, changing a
// game's version and signing out ask for it while kiosk mode is on. Only a salted slow
// hash is kept, sealed for the current user; wrong guesses are slowed down.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::settings {

inline constexpr const char* pin_format_message = "Le code PIN doit contenir de 4 à 12 chiffres";
inline constexpr const char* pin_current_wrong_message = "Code PIN actuel incorrect";
// Followed by the number of seconds and " s".
inline constexpr const char* pin_locked_message = "Trop d'essais. Réessayez dans ";

// How many wrong PINs are allowed in a row before each further try has to wait, the
// first wait, and the longest one (each further failure doubles the wait).
inline constexpr int pin_free_attempts = 5;
inline constexpr std::chrono::seconds pin_first_wait{30};
inline constexpr std::chrono::seconds pin_longest_wait{600};

// Wrong attempts in a row, and until when the next attempt has to wait.
class PinAttempts {
 public:
  using Clock = std::chrono::steady_clock;
  // Zero when an attempt may be made now, else the whole seconds left to wait.
  std::chrono::seconds wait_at(Clock::time_point now) const;
  void failed_at(Clock::time_point now);
  void succeeded();

 private:
  int failures_ = 0;
  Clock::time_point blocked_until_{};
};

// Whether the text is a PIN: 4 to 12 ASCII digits.
bool is_valid_pin(std::string_view pin);

// The stored record for a PIN, with a fresh salt; and whether a record matches a PIN.
// A record that cannot be read matches nothing.
std::string pin_record(std::string_view pin);
bool pin_matches(std::string_view record, std::string_view pin);

// Whether an operator PIN is set on this machine.
bool has_operator_pin();

// Sets the PIN, or removes it when `pin` is empty. Once a PIN is set, changing or
// removing it needs the current one (it counts as an attempt).
std::expected<void, std::string> set_operator_pin(const std::string& pin, const std::optional<std::string>& current);

// Whether the PIN is the operator PIN; true when none is set. An error while wrong
// attempts have to wait.
std::expected<bool, std::string> verify_operator_pin(const std::string& pin);

}  // namespace quorix::settings
