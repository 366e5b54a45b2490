#pragma once
// What the Windows stand-ins share: their arguments and environment in UTF-8, and lines
// ended with CR LF like the real tools'.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorix::sim {

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The arguments after the program's name.
inline std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(utf8(args[i]));
  ::LocalFree(args);
  return out;
}

inline std::optional<std::string> variable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return utf8(value);
}

// The items of a ";"-separated list; none for an empty text.
inline std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> out;
  if (list.empty()) return out;
  std::size_t start = 0;
  for (std::size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1)
    out.push_back(list.substr(start, end - start));
  out.push_back(list.substr(start));
  return out;
}

inline void line(std::FILE* stream, const std::string& text) { std::fprintf(stream, "%s\r\n", text.c_str()); }

}  // namespace quorix::sim
