// Programs start through CreateProcessW with a command line built from the argument
// list, so the program sees exactly those arguments once its runtime splits the line
// (the rules of CommandLineToArgvW and the Microsoft C runtime). No command interpreter
// is involved; CreateProcessW looks the program up itself (its folder, the current and
// system folders, then PATH, adding ".exe" when the name has no extension).
#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/win32/system_text.hpp"

namespace quorix::platform::process {

namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  ~Handle() { reset(); }
  void reset() {
    if (h_) ::CloseHandle(h_);
    h_ = nullptr;
  }
  HANDLE get() const { return h_; }
  HANDLE* out() { return &h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_ = nullptr;
};

// One argument as the C runtime reads it back: quoted when it is empty or holds blanks
// or quotes; a quote is escaped with a backslash, and backslashes are doubled only where
// they precede a quote (an escaped one or the closing one).
void append_argument(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The program name is read differently from the arguments: up to the closing quote,
// without escapes. Windows file names cannot hold a quote, so quoting it is always safe.
std::wstring command_line(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = L"\"" + win32::widen(program) + L"\"";
  for (const auto& a : args) {
    line += L' ';
    append_argument(line, win32::widen(a));
  }
  return line;
}

std::wstring_view name_of(std::wstring_view entry) {
  // Entries such as "=C:=C:\dir" (the per-drive current folders) start with '='.
  return entry.substr(0, entry.find(L'=', 1));
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_LESS_THAN;
}

// This process's environment with the overrides applied, as the sorted, doubly
// terminated block CreateProcessW takes. Names compare without regard to case.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::wstring> entries;
  std::vector<std::wstring> replaced;
  for (const auto& [k, v] : overrides) {
    replaced.push_back(win32::widen(k));
    entries.push_back(replaced.back() + L"=" + win32::widen(v));
  }
  if (wchar_t* current = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = current; *e; e += std::wcslen(e) + 1) {
      std::wstring_view entry(e);
      const auto name = name_of(entry);
      if (std::none_of(replaced.begin(), replaced.end(), [&](const std::wstring& r) { return same_name(r, name); }))
        entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(current);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) { return name_before(name_of(a), name_of(b)); });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

struct Started {
  Handle process;
  Handle out, err;
};

// The child inherits exactly the handles in the list, so a program started at the same
// time by another thread cannot keep these pipes open.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<unsigned char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      error_ = ::GetLastError();
      return;
    }
    list_ = list;
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      error_ = ::GetLastError();
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }
  DWORD error() const { return error_; }

 private:
  std::vector<HANDLE> handles_;
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

std::expected<void, std::string> make_pipe(Handle& read, Handle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(read.out(), write.out(), &inherit, 1 << 16)) return std::unexpected(win32::last_error_text());
  // Only the child's end is inheritable.
  if (!::SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0)) return std::unexpected(win32::last_error_text());
  return {};
}

std::expected<Started, std::string> start(const std::string& program, const std::vector<std::string>& args,
                                          const Options& options, bool detach) {
  Started started;
  Handle null_in, out_w, err_w;
  std::unique_ptr<InheritList> inherit;
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;

  if (detach) {
    flags |= DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
  } else {
    if (options.no_window) flags |= CREATE_NO_WINDOW;
    if (auto made = make_pipe(started.out, out_w); !made) return std::unexpected(made.error());
    if (auto made = make_pipe(started.err, err_w); !made) return std::unexpected(made.error());
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    null_in = Handle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                   nullptr));
    if (!null_in) return std::unexpected(win32::last_error_text());
    inherit = std::make_unique<InheritList>(std::vector<HANDLE>{null_in.get(), out_w.get(), err_w.get()});
    if (inherit->error() != ERROR_SUCCESS) return std::unexpected(win32::error_text(inherit->error()));
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = null_in.get();
    info.StartupInfo.hStdOutput = out_w.get();
    info.StartupInfo.hStdError = err_w.get();
    info.lpAttributeList = inherit->get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  std::wstring line = command_line(program, args);
  std::wstring env = options.env.empty() ? std::wstring() : environment_block(options.env);
  std::wstring folder = options.working_dir ? options.working_dir->wstring() : std::wstring();
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, detach ? FALSE : TRUE, flags,
                        env.empty() ? nullptr : env.data(), folder.empty() ? nullptr : folder.c_str(),
                        &info.StartupInfo, &pi))
    return std::unexpected(win32::last_error_text());
  ::CloseHandle(pi.hThread);
  started.process = Handle(pi.hProcess);
  return started;
}

// Reads what the pipe holds without blocking; false once every writer has closed it.
bool drain(const Handle& pipe, std::string& sink) {
  char buffer[65536];
  while (true) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    DWORD got = 0;
    if (!::ReadFile(pipe.get(), buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) return false;
    sink.append(buffer, got);
  }
}

}  // namespace

std::expected<Output, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                       const Options& options) {
  auto started = start(program, args, options, false);
  if (!started) return std::unexpected(started.error());

  Output result;
  Handle* pipes[2] = {&started->out, &started->err};
  std::string* sinks[2] = {&result.out, &result.err};
  auto drain_all = [&] {
    for (int i = 0; i < 2; ++i) {
      if (*pipes[i] && !drain(*pipes[i], *sinks[i])) pipes[i]->reset();
    }
  };
  const auto deadline = options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;

  // The pipes are emptied every few milliseconds while the program runs, so it never
  // blocks on a full pipe; output is read until the program ends, and a descendant that
  // keeps the pipes open (a server the tool started) does not hold the caller up.
  constexpr DWORD poll_ms = 10;
  while (true) {
    drain_all();
    DWORD wait_ms = poll_ms;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      wait_ms = static_cast<DWORD>(std::clamp<long long>(left, 0, poll_ms));
    }
    const DWORD waited = ::WaitForSingleObject(started->process.get(), wait_ms);
    if (waited == WAIT_OBJECT_0) break;
    if (waited == WAIT_FAILED) return std::unexpected(win32::last_error_text());
    if (deadline && Clock::now() >= *deadline) {
      ::TerminateProcess(started->process.get(), 1);
      ::WaitForSingleObject(started->process.get(), INFINITE);
      result.timed_out = true;
      break;
    }
  }
  drain_all();

  DWORD code = 0;
  if (!result.timed_out && ::GetExitCodeProcess(started->process.get(), &code)) result.exit_code = static_cast<int>(code);
  return result;
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Options& options) {
  auto started = start(program, args, options, true);
  if (!started) return std::unexpected(started.error());
  return {};
}

std::expected<std::filesystem::path, std::string> current_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::unexpected(win32::last_error_text());
    // A full buffer means the path was cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quorix::platform::process
