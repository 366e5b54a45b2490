#include "platform/services.hpp"

#include <windows.h>

#include "platform/win32/system_text.hpp"

// Windows 10 1607 and later; the cross compiler's headers do not declare it yet.
extern "C" __declspec(dllimport) HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace quorix::platform::services {

void name_this_thread(const std::string& name) {
  (void)::SetThreadDescription(::GetCurrentThread(), win32::widen(name).c_str());
}

}  // namespace quorix::platform::services
