// Stand-in for Windows' wmic, for the launcher's two identity queries:
//   wmic diskdrive get SerialNumber /value   one block per disk of QUORIX_SIM_DISK_SERIALS (";"-separated)
//   wmic csproduct get UUID /value           QUORIX_SIM_PRODUCT_UUID
// An unset variable prints the property with an empty value, as on many virtual machines;
// QUORIX_SIM_WMIC_SILENT=1 prints nothing. Like the real tool writing into a pipe, the
// output is UTF-16LE after a byte-order mark, its lines ending in CR CR LF.
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "console.hpp"

namespace {

std::wstring block(const std::wstring& property, const std::wstring& value) {
  return L"\r\r\n\r\r\n" + property + L"=" + value + L"\r\r\n\r\r\n";
}

std::wstring wide_variable(const wchar_t* name, bool* set = nullptr) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (set) *set = size != 0;
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

void write_utf16(const std::wstring& text) {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  std::fwrite("\xFF\xFE", 1, 2, stdout);
  for (wchar_t unit : text) {
    const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    std::fwrite(bytes, 1, 2, stdout);
  }
}

}  // namespace

int main() {
  using namespace quorix::sim;
  if (wide_variable(L"QUORIX_SIM_WMIC_SILENT") == L"1") return 0;
  const auto args = arguments();
  std::wstring out;
  if (args == std::vector<std::string>{"diskdrive", "get", "SerialNumber", "/value"}) {
    bool set = false;
    const std::wstring serials = wide_variable(L"QUORIX_SIM_DISK_SERIALS", &set);
    if (!set) out += block(L"SerialNumber", L"");
    for (std::size_t start = 0; !serials.empty() && start <= serials.size();) {
      const std::size_t end = std::min(serials.find(L';', start), serials.size());
      out += block(L"SerialNumber", serials.substr(start, end - start));
      start = end + 1;
    }
    out += L"\r\r\n";
  } else if (args == std::vector<std::string>{"csproduct", "get", "UUID", "/value"}) {
    out = block(L"UUID", wide_variable(L"QUORIX_SIM_PRODUCT_UUID")) + L"\r\r\n";
  } else {
    line(stderr, "ERROR:");
    line(stderr, "Description = Invalid query");
    return 44135;
  }
  write_utf16(out);
  return 0;
}
