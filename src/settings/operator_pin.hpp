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

inline constexpr const char* pin_lost_message =
    "Code PIN illisible : reconnectez-vous avec le mot de passe du compte de cette machine pour le remplacer";

// Wrong attempts in a row, and until when the next attempt has to wait. On the system
// clock, so that a stored wait still holds after a restart.
class PinAttempts {
 public:
  using Clock = std::chrono::system_clock;
  PinAttempts() = default;
  PinAttempts(int failures, Clock::time_point blocked_until) : failures_(failures), blocked_until_(blocked_until) {}
  // Zero when an attempt may be made now, else the whole seconds left to wait (never more
  // than the longest wait, should the clock have gone back).
  std::chrono::seconds wait_at(Clock::time_point now) const;
  void failed_at(Clock::time_point now);
  void succeeded();
  int failures() const { return failures_; }
  Clock::time_point blocked_until() const { return blocked_until_; }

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

// Whether an operator PIN is set on this machine: its sealed file, or the mark kept when
// it was set (pin_store.hpp), so that a PIN file deleted or damaged still counts as set.
bool has_operator_pin();

// Sets the PIN, or removes it when `pin` is empty. Once a PIN is set, changing or
// removing it needs the current one (it counts as an attempt); with the file lost or
// damaged no current PIN matches, and only reset_operator_pin replaces it.
std::expected<void, std::string> set_operator_pin(const std::string& pin, const std::optional<std::string>& current);

// Whether the PIN is the operator PIN; true when none was ever set, false for every PIN
// while the file of one that was set is lost or damaged. An error while wrong attempts
// have to wait. The wrong attempts are counted in the store, across restarts.
std::expected<bool, std::string> verify_operator_pin(const std::string& pin);

// Replaces the PIN without the current one, and forgets the wrong attempts: for the
// operator who proved who they are another way (pin_reset.hpp).
std::expected<void, std::string> replace_operator_pin(const std::string& pin);

// For another proof of the operator, counted with the PIN attempts: the locked text while
// wrong attempts have to wait; and a failed proof counted as a wrong attempt.
std::expected<void, std::string> attempt_allowed();
void count_failed_attempt();

}  // namespace quorix::settings
