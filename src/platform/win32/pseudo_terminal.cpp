// A console pseudo-terminal (ConPTY): the program's console reads from one pipe and writes
// the screen's text and sequences to another. The program runs in a job object created
// before it runs a single instruction, so that kill() also ends what it started.
#include "platform/pseudo_terminal.hpp"

// The console pseudo-terminal came with Windows 10 1809, whose declarations this selects.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006
#endif
#include <windows.h>

#include <algorithm>

#include "platform/win32/handle.hpp"
#include "platform/win32/program_command_line.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Anonymous pipes cannot be waited on: they are looked at this often.
constexpr DWORD poll_ms = 10;
constexpr UINT killed_code = static_cast<UINT>(-1);

using win32::Handle;

// The time left until the deadline, capped at poll_ms and never negative: 3 ms left gives 3, 40 ms
// gives 10, and a past deadline gives 0.
DWORD wait_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, poll_ms));
}

// Clamping to between zero and one year keeps the addition from overflowing. A negative limit
// makes the deadline now, so callers look once.
Clock::time_point deadline_after(milliseconds limit) {
  return Clock::now() + std::clamp(limit, milliseconds::zero(), milliseconds(std::chrono::hours(24 * 365)));
}

TerminalFailure failure(TerminalFailure::Stage stage, DWORD code) { return {stage, win32::error_text(code)}; }

}  // namespace

// Holds its own duplicated handle to the console's output pipe, closed when the reader is
// destroyed.
struct TerminalReader::System {
  Handle output;
};

struct PseudoTerminal::System {
  HPCON console = nullptr;
  Handle input;   // our end of the console's input
  Handle output;  // our end of the console's output
  Handle process;
  Handle job;
  DWORD pid = 0;

  // Closing the console ends its output pipe once everything written was read.
  void close_console() {
    // Clearing the handle makes this run once, though both wait() and the destructor call it.
    if (console) ::ClosePseudoConsole(console);
    console = nullptr;
  }

  // A program still running is killed with its whole job and given up to 5 seconds to end before
  // the console closes.
  ~System() {
    if (process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
      ::TerminateJobObject(job.get(), killed_code);
      ::WaitForSingleObject(process.get(), 5000);
    }
    close_console();
  }
};

// These are defined here, where System is complete, because unique_ptr needs the complete type to
// destroy it.
TerminalReader::TerminalReader(std::unique_ptr<System> system) : system_(std::move(system)) {}
TerminalReader::TerminalReader(TerminalReader&&) noexcept = default;
TerminalReader& TerminalReader::operator=(TerminalReader&&) noexcept = default;
TerminalReader::~TerminalReader() = default;

std::expected<TerminalRead, std::string> TerminalReader::read(std::span<char> buffer, milliseconds limit) {
  const auto deadline = deadline_after(limit);
  while (true) {
    DWORD available = 0;
    if (!::PeekNamedPipe(system_->output.get(), nullptr, 0, nullptr, &available, nullptr)) {
      const DWORD error = ::GetLastError();
      // A broken pipe means the console closed its end after its output was read, so this is the
      // normal end and not an error.
      if (error == ERROR_BROKEN_PIPE) return TerminalRead{TerminalRead::Status::ended, 0};
      return std::unexpected(win32::error_text(error));
    }
    if (available > 0) {
      DWORD got = 0;
      // Reads no more than what is waiting, so ReadFile does not block: 300 bytes waiting with a
      // 4096-byte buffer reads 300.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>({available, buffer.size(), MAXDWORD}));
      if (!::ReadFile(system_->output.get(), buffer.data(), want, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE) return TerminalRead{TerminalRead::Status::ended, 0};
        return std::unexpected(win32::error_text(error));
      }
      return TerminalRead{TerminalRead::Status::data, got};
    }
    // The deadline is checked after the peek, so even a zero limit looks at the pipe once. A
    // timeout returns a default TerminalRead.
    if (Clock::now() >= deadline) return TerminalRead{};
    ::Sleep(wait_ms(deadline));
  }
}

PseudoTerminal::PseudoTerminal(std::unique_ptr<System> system) : system_(std::move(system)) {}
PseudoTerminal::PseudoTerminal(PseudoTerminal&&) noexcept = default;
PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&&) noexcept = default;
PseudoTerminal::~PseudoTerminal() = default;

std::expected<PseudoTerminal, TerminalFailure> PseudoTerminal::start(const std::filesystem::path& program,
                                                                     const std::vector<std::string>& args,
                                                                     const std::filesystem::path& working_dir,
                                                                     TerminalSize size) {
  using Stage = TerminalFailure::Stage;
  auto system = std::make_unique<System>();
  HANDLE console_in = nullptr, our_in = nullptr, our_out = nullptr, console_out = nullptr;
  // No security attributes are given, so none of these pipe ends can be inherited; the child gets
  // its console through the attribute list instead.
  if (!::CreatePipe(&console_in, &our_in, nullptr, 0)) return std::unexpected(failure(Stage::open, ::GetLastError()));
  Handle console_in_owned(console_in);
  system->input = Handle(our_in);
  if (!::CreatePipe(&our_out, &console_out, nullptr, 0)) return std::unexpected(failure(Stage::open, ::GetLastError()));
  Handle console_out_owned(console_out);
  system->output = Handle(our_out);
  // COORD holds SHORT values, so columns and rows are narrowed to fit.
  const COORD window{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)};
  // HRESULT_CODE keeps the low 16 bits, the Win32 code that error_text expects.
  if (HRESULT hr = ::CreatePseudoConsole(window, console_in, console_out, 0, &system->console); FAILED(hr))
    return std::unexpected(failure(Stage::open, static_cast<DWORD>(HRESULT_CODE(hr))));
  // The console holds its own copies of its ends.
  console_in_owned.reset();
  // If we kept the console's write end, the output pipe would never report ERROR_BROKEN_PIPE and
  // readers would never see the end.
  console_out_owned.reset();

  // The first call only reports the size needed and is expected to fail.
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_memory(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size))
    return std::unexpected(failure(Stage::start, ::GetLastError()));
  // Declared after list_memory, so it is destroyed first and deletes the list on every return
  // while its memory still exists.
  struct DeleteList {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~DeleteList() { ::DeleteProcThreadAttributeList(list); }
  } delete_list{list};
  // The attribute's value is the HPCON itself, which is how the child is attached to this console.
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, system->console, sizeof(HPCON),
                                   nullptr, nullptr))
    return std::unexpected(failure(Stage::start, ::GetLastError()));

  system->job = Handle(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Kill-on-close ends every process in the job once the last job handle closes, including when
  // System is destroyed.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!system->job ||
      !::SetInformationJobObject(system->job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return std::unexpected(failure(Stage::start, ::GetLastError()));

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.lpAttributeList = list;
  // The application path is given explicitly, so CreateProcessW searches nowhere. The quoted name
  // in the line is only what the program sees as its first argument.
  std::wstring line = win32::command_line(win32::narrow(program.wstring()), args);
  const std::wstring application = program.wstring();
  const std::wstring folder = working_dir.wstring();
  PROCESS_INFORMATION pi{};
  // CREATE_SUSPENDED keeps the program from running until it is in the job, so everything it
  // starts joins the job too.
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        folder.c_str(), &info.StartupInfo, &pi))
    return std::unexpected(failure(Stage::start, ::GetLastError()));
  system->process = Handle(pi.hProcess);
  system->pid = pi.dwProcessId;
  Handle thread(pi.hThread);
  if (!::AssignProcessToJobObject(system->job.get(), pi.hProcess) || ::ResumeThread(pi.hThread) == MAXDWORD) {
    // The error is read before TerminateProcess, which could overwrite it. The suspended process
    // is then killed so it never runs outside the job.
    const DWORD error = ::GetLastError();
    ::TerminateProcess(pi.hProcess, killed_code);
    return std::unexpected(failure(Stage::start, error));
  }
  return PseudoTerminal(std::move(system));
}

std::expected<TerminalReader, std::string> PseudoTerminal::reader() {
  HANDLE copy = nullptr;
  // The duplicate lets a reader be used apart from this object. Both handles read the same pipe,
  // so bytes taken through one are gone for the other.
  if (!::DuplicateHandle(::GetCurrentProcess(), system_->output.get(), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return std::unexpected(win32::last_error_text());
  auto reader = std::make_unique<TerminalReader::System>();
  reader->output = Handle(copy);
  return TerminalReader(std::move(reader));
}

int PseudoTerminal::id() const { return static_cast<int>(system_->pid); }

std::optional<int> PseudoTerminal::wait(milliseconds limit) {
  const auto deadline = deadline_after(limit);
  // Waits in steps of at most poll_ms and rechecks the deadline; a timeout gives nullopt.
  while (::WaitForSingleObject(system_->process.get(), wait_ms(deadline)) == WAIT_TIMEOUT) {
    if (Clock::now() >= deadline) return std::nullopt;
  }
  // The program is gone: closing the console lets the reader see the end of its output.
  system_->close_console();
  DWORD code = 0;
  // A killed program and a failed read both give -1. A program that itself exits with code
  // 0xFFFFFFFF reads as -1 too.
  if (!::GetExitCodeProcess(system_->process.get(), &code) || code == killed_code) return -1;
  return static_cast<int>(code);
}

// Ends every process in the job, not only the one started; wait() then reports -1.
void PseudoTerminal::kill() { ::TerminateJobObject(system_->job.get(), killed_code); }

}  // namespace quorix::platform
