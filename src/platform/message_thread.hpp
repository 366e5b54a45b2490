#pragma once
// A thread that hosts a vendor SDK whose callbacks arrive through the thread's own message
// queue. On Windows that is a single-threaded COM apartment with a message loop; elsewhere
// no such queue exists, so entering succeeds and pumping only waits.
#include <chrono>
#include <cstdint>
#include <expected>
#include <stop_token>

namespace quorix::platform::message_thread {

class Apartment {
 public:
  // Makes the calling thread a single-threaded apartment; the error is the system's
  // 32-bit result code. Destroy the Apartment on the thread that entered it.
  static std::expected<Apartment, std::uint32_t> enter();

  Apartment(Apartment&& other) noexcept : entered_(other.entered_) { other.entered_ = false; }
  Apartment& operator=(Apartment&&) = delete;
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment();

 private:
  explicit Apartment(bool entered) : entered_(entered) {}
  bool entered_;
};

// Dispatches every message waiting for the calling thread, then waits up to `limit` for new
// input (or, where there is no queue, for the limit or a stop request).
void pump(std::stop_token stop, std::chrono::milliseconds limit);

}  // namespace quorix::platform::message_thread
