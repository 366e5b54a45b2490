/*
 * Gives the length of one waiting second, taken from QUORIX_OPENXR_SECOND_MS when it holds 1 to
 * 1000 ms.
 */
#include "openxr/timing.hpp"

#include <charconv>

#include "platform/environment.hpp"

namespace quorix::openxr {

std::chrono::milliseconds openxr_second() {
  const auto text = platform::environment::get("QUORIX_OPENXR_SECOND_MS");
  long value = 0;
  // "250" gives 250 ms; "0", "1500", "abc" or no variable give one second.
  if (text && std::from_chars(text->data(), text->data() + text->size(), value).ec == std::errc() && value > 0 &&
      value <= 1000)
    return std::chrono::milliseconds(value);
  return std::chrono::seconds(1);
}

}  // namespace quorix::openxr
