#include "platform/message_thread.hpp"

#include "platform/services.hpp"

namespace quorix::platform::message_thread {

std::expected<Apartment, std::uint32_t> Apartment::enter() { return Apartment(false); }

Apartment::~Apartment() = default;

void pump(std::stop_token stop, std::chrono::milliseconds limit) { services::pause(stop, limit); }

}  // namespace quorix::platform::message_thread
