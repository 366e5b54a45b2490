#include "platform/message_thread.hpp"

#include <windows.h>
#include <objbase.h>

namespace quorix::platform::message_thread {

std::expected<Apartment, std::uint32_t> Apartment::enter() {
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) return std::unexpected(static_cast<std::uint32_t>(result));
  return Apartment(true);
}

Apartment::~Apartment() {
  if (entered_) ::CoUninitialize();
}

void pump(std::stop_token stop, std::chrono::milliseconds limit) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (stop.stop_requested()) return;
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(limit.count()), QS_ALLINPUT);
}

}  // namespace quorix::platform::message_thread
