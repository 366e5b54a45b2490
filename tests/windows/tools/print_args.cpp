// Prints each argument it was given on a line of its own (UTF-8), a line of standard error,
// waits QUORIX_SLEEP_MS milliseconds when set, then ends with the exit code named by
// QUORIX_EXIT_CODE (0 without it): the other end of the process tests, and, copied under
// another name, a program for the tool stand-ins to find running. With QUORIX_ARGS_FILE it
// also writes the argument lines to that file: the installer that the download tests serve.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) std::printf("%s\n", utf8(args[i]).c_str());
  if (const wchar_t* file = ::_wgetenv(L"QUORIX_ARGS_FILE")) {
    if (std::FILE* out = ::_wfopen(file, L"wb")) {
      for (int i = 1; i < count; ++i) std::fprintf(out, "%s\n", utf8(args[i]).c_str());
      std::fclose(out);
    }
  }
  std::fprintf(stderr, "done\n");
  std::fflush(stdout);
  if (const char* sleep = std::getenv("QUORIX_SLEEP_MS")) ::Sleep(static_cast<DWORD>(std::atoi(sleep)));
  const char* code = std::getenv("QUORIX_EXIT_CODE");
  return code ? std::atoi(code) : 0;
}
