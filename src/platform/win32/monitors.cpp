#include "platform/monitors.hpp"

#include <windows.h>

#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM context) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(handle, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  std::wstring_view device(info.szDevice, CCHDEVICENAME);
  device = device.substr(0, device.find(L'\0'));
  reinterpret_cast<std::vector<Monitor>*>(context)->push_back({win32::narrow(device), r.left, r.top, r.right - r.left,
                                                               r.bottom - r.top,
                                                               (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

}  // namespace

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> out;
  if (!::EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&out))) out.clear();
  return out;
}

}  // namespace quorix::platform
