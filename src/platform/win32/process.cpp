// Programs start through CreateProcessW with a command line built from the argument
// list, so the program sees exactly those arguments once its runtime splits the line
// (the rules of CommandLineToArgvW and the Microsoft C runtime). No command interpreter
// is involved. A bare name is looked up in the system's folders only (see process.hpp)
// and handed to CreateProcessW as a full path, so that it searches nowhere itself.
#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/win32/handle.hpp"
#include "platform/win32/program_command_line.hpp"
#include "platform/win32/system_folders.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform::process {

namespace {

using Clock = std::chrono::steady_clock;
using win32::Handle;

// The size the launcher's pipes are created with.
constexpr DWORD pipe_buffer = 1 << 16;
// How often pipes are looked at while waiting for output or for room.
constexpr DWORD poll_ms = 10;
// The exit code of a killed program: wait() reads it back as -1.
constexpr UINT killed_code = static_cast<UINT>(-1);
// The error for a bare name that no system folder holds; the name follows.
constexpr const char* not_a_system_program = "programme introuvable dans les dossiers du système : ";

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

// A pipe whose one end the child inherits; the launcher's end is not inheritable.
std::expected<void, std::string> make_pipe(Handle& read, Handle& write, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!::CreatePipe(read.out(), write.out(), &inherit, pipe_buffer)) return std::unexpected(win32::last_error_text());
  if (!::SetHandleInformation(child_reads ? write.get() : read.get(), HANDLE_FLAG_INHERIT, 0))
    return std::unexpected(win32::last_error_text());
  return {};
}

// The launcher's own standard error for the child, or NUL when the launcher has none (a
// windowed program).
std::expected<Handle, std::string> inheritable_error_stream() {
  const HANDLE own = ::GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (own && own != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return Handle(copy);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_out(
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!null_out) return std::unexpected(win32::last_error_text());
  return null_out;
}

bool kill_on_close(HANDLE job, bool on) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = on ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

struct StandardHandles {
  HANDLE in, out, err;
};

bool is_bare_name(std::string_view program) { return program.find_first_of("\\/:") == std::string_view::npos; }

// The full path of a system tool named by a bare name, from the system's folders alone.
std::expected<std::wstring, std::string> system_program(const std::string& name) {
  std::wstring file = win32::widen(name);
  if (file.find(L'.') == std::wstring::npos) file += L".exe";
  const std::wstring system = win32::system_folder();
  std::vector<std::wstring> folders;
  if (!system.empty()) folders = {system, system + L"\\wbem", system + L"\\WindowsPowerShell\\v1.0"};
  if (std::wstring windows = win32::windows_folder(); !windows.empty()) folders.push_back(std::move(windows));
  for (const std::wstring& folder : folders) {
    const std::wstring path = folder + L"\\" + file;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return std::unexpected(not_a_system_program + name);
}

// Creates the process; with standard handles it inherits exactly those, and nothing otherwise.
std::expected<PROCESS_INFORMATION, std::string> create_process(
    const std::string& program, const std::vector<std::string>& args,
    const std::optional<std::filesystem::path>& working_dir,
    const std::vector<std::pair<std::string, std::string>>& env_overrides, DWORD flags,
    const std::optional<StandardHandles>& handles) {
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  flags |= CREATE_UNICODE_ENVIRONMENT;
  std::unique_ptr<InheritList> inherit;
  if (handles) {
    inherit = std::make_unique<InheritList>(std::vector<HANDLE>{handles->in, handles->out, handles->err});
    if (inherit->error() != ERROR_SUCCESS) return std::unexpected(win32::error_text(inherit->error()));
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = handles->in;
    info.StartupInfo.hStdOutput = handles->out;
    info.StartupInfo.hStdError = handles->err;
    info.lpAttributeList = inherit->get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  std::wstring application;
  if (is_bare_name(program)) {
    auto found = system_program(program);
    if (!found) return std::unexpected(found.error());
    application = std::move(*found);
  }
  std::wstring line = win32::command_line(application.empty() ? program : win32::narrow(application), args);
  std::wstring env = env_overrides.empty() ? std::wstring() : environment_block(env_overrides);
  std::wstring folder = working_dir ? working_dir->wstring() : std::wstring();
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr,
                        handles ? TRUE : FALSE, flags, env.empty() ? nullptr : env.data(),
                        folder.empty() ? nullptr : folder.c_str(), &info.StartupInfo, &pi))
    return std::unexpected(win32::last_error_text());
  return pi;
}

// Moves what the pipe holds into `sink` without blocking, and closes the pipe once every
// writer has closed it. True when bytes came or the pipe closed.
bool take_available(Handle& pipe, std::string& sink) {
  if (!pipe) return false;
  DWORD available = 0;
  if (!::PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
    pipe.reset();
    return true;
  }
  if (available == 0) return false;
  char buffer[65536];
  DWORD got = 0;
  if (!::ReadFile(pipe.get(), buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
    pipe.reset();
    return true;
  }
  sink.append(buffer, got);
  return true;
}

DWORD wait_ms(Clock::time_point deadline, DWORD at_most) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, at_most));
}

}  // namespace

struct Child::System {
  Handle process, job, input, output, errors;
  DWORD pid = 0;

  ~System() {
    if (!process) return;  // the start failed
    if (::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
      ::TerminateJobObject(job.get(), killed_code);
    else
      (void)kill_on_close(job.get(), false);  // what it started is left alone
  }
};

std::expected<Child, std::string> Child::start(const std::string& program, const std::vector<std::string>& args,
                                               const ChildOptions& options) {
  std::unique_ptr<System, Drop> system(new System);
  Handle in_r, out_w, err_w;
  if (auto made = make_pipe(in_r, system->input, true); !made) return std::unexpected(made.error());
  DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!::SetNamedPipeHandleState(system->input.get(), &no_wait, nullptr, nullptr))
    return std::unexpected(win32::last_error_text());
  if (auto made = make_pipe(system->output, out_w, false); !made) return std::unexpected(made.error());
  if (options.error_stream == ErrorStream::capture) {
    if (auto made = make_pipe(system->errors, err_w, false); !made) return std::unexpected(made.error());
  } else {
    auto own = inheritable_error_stream();
    if (!own) return std::unexpected(own.error());
    err_w = std::move(*own);
  }

  // The job exists before the program runs a single instruction, so everything it starts
  // is in the job too.
  system->job = Handle(::CreateJobObjectW(nullptr, nullptr));
  if (!system->job || !kill_on_close(system->job.get(), true)) return std::unexpected(win32::last_error_text());
  const DWORD flags = CREATE_SUSPENDED | (options.no_window ? CREATE_NO_WINDOW : 0);
  auto pi = create_process(program, args, options.working_dir, options.env, flags,
                           StandardHandles{in_r.get(), out_w.get(), err_w.get()});
  if (!pi) return std::unexpected(pi.error());
  system->process = Handle(pi->hProcess);
  system->pid = pi->dwProcessId;
  Handle thread(pi->hThread);
  if (!::AssignProcessToJobObject(system->job.get(), system->process.get()) ||
      ::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    auto error = win32::last_error_text();
    ::TerminateProcess(system->process.get(), killed_code);
    return std::unexpected(error);
  }
  return Child(std::move(system), options);
}

void Child::Drop::operator()(System* system) const { delete system; }

int Child::id() const { return static_cast<int>(system_->pid); }

std::expected<void, std::string> Child::write(std::string_view bytes, std::chrono::milliseconds limit) {
  auto& input = system_->input;
  if (!input) return std::unexpected(win32::error_text(ERROR_BROKEN_PIPE));
  const auto deadline = deadline_after(limit);
  DWORD piece = pipe_buffer;
  while (!bytes.empty()) {
    piece = static_cast<DWORD>(std::min<std::size_t>(piece, bytes.size()));
    DWORD written = 0;
    if (!::WriteFile(input.get(), bytes.data(), piece, &written, nullptr))
      return std::unexpected(win32::last_error_text());
    if (written > 0) {
      bytes.remove_prefix(written);
      piece = pipe_buffer;
      continue;
    }
    // A non-blocking pipe takes a write whole or not at all: halve it until it fits, and
    // wait only when not even one byte does.
    if (piece > 1) {
      piece /= 2;
      continue;
    }
    if (Clock::now() >= deadline) return std::unexpected(input_timed_out);
    ::Sleep(wait_ms(deadline, poll_ms));
    piece = pipe_buffer;
  }
  return {};
}

void Child::close_input() { system_->input.reset(); }

bool Child::output_open() const { return static_cast<bool>(system_->output); }
bool Child::errors_open() const { return static_cast<bool>(system_->errors); }

// Anonymous pipes cannot be waited on, so they are looked at every few milliseconds.
void Child::pull(Clock::time_point deadline, bool wake_on_exit) {
  auto& s = *system_;
  while (true) {
    const bool out = take_available(s.output, out_);
    const bool err = take_available(s.errors, err_);
    if (out || err) return;
    if (wake_on_exit) {
      if (::WaitForSingleObject(s.process.get(), wait_ms(deadline, poll_ms)) != WAIT_TIMEOUT) return;
    } else {
      if (!s.output && !s.errors) return;
      ::Sleep(wait_ms(deadline, poll_ms));
    }
    if (Clock::now() >= deadline) return;
  }
}

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (true) {
    const DWORD waited = ::WaitForSingleObject(system_->process.get(), wait_ms(deadline, INFINITE - 1));
    if (waited == WAIT_OBJECT_0) break;
    if (waited == WAIT_FAILED) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(system_->process.get(), &code)) return -1;
  return static_cast<int>(code);
}

void Child::kill() { ::TerminateJobObject(system_->job.get(), killed_code); }

struct Started::Watch {
  Handle process;
};

bool Started::running() const { return ::WaitForSingleObject(watch_->process.get(), 0) == WAIT_TIMEOUT; }

std::expected<Started, std::string> spawn_watched(const std::string& program, const std::vector<std::string>& args,
                                                  const Options& options) {
  auto pi = create_process(program, args, options.working_dir, options.env, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                           std::nullopt);
  if (!pi) return std::unexpected(pi.error());
  ::CloseHandle(pi->hThread);
  // Holding the process handle keeps its end readable without a process id that the
  // system could give to another program later.
  auto watch = std::make_shared<Started::Watch>();
  watch->process = Handle(pi->hProcess);
  return Started(std::move(watch));
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Options& options) {
  auto started = spawn_watched(program, args, options);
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

std::uint32_t current_process_id() { return ::GetCurrentProcessId(); }

}  // namespace quorix::platform::process
