// Why the install root's files move one by one and its folders stay: see self_update.hpp.
// Every rename and every folder made is noted as it happens, so that a failure can take
// each back, last first, and leave the two trees as they were.
#include "platform/self_update.hpp"

#include <windows.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "platform/unique_files.hpp"
#include "platform/win32/system_text.hpp"

namespace quorix::platform {

namespace {

// A junction or a folder link carries the folder attribute too: it is moved as a link,
// never entered.
bool is_plain_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool is_plain_folder(const std::wstring& path) { return is_plain_folder(::GetFileAttributesW(path.c_str())); }

DWORD check_plain_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  return is_plain_folder(attributes) ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

// Sorted, so that a step and its undoing always take the entries in the same order.
DWORD names_in(const std::wstring& folder, std::vector<std::wstring>& names) {
  WIN32_FIND_DATAW found;
  HANDLE find =
      ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError();
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (::FindNextFileW(find, &found));
  const DWORD err = ::GetLastError();
  ::FindClose(find);
  if (err != ERROR_NO_MORE_FILES) return err;
  std::sort(names.begin(), names.end());
  return ERROR_SUCCESS;
}

class Journal {
 public:
  DWORD move(const std::wstring& from, const std::wstring& to) {
    // No MOVEFILE_COPY_ALLOWED: a rename or nothing, never a copy that could fail half-way.
    if (!::MoveFileExW(from.c_str(), to.c_str(), 0)) return ::GetLastError();
    steps_.push_back({from, to});
    return ERROR_SUCCESS;
  }

  DWORD make_folder(const std::wstring& path) {
    if (!::CreateDirectoryW(path.c_str(), nullptr)) return ::GetLastError();
    made(path);
    return ERROR_SUCCESS;
  }

  // A folder made elsewhere, taken away again by undo.
  void made(const std::wstring& path) { steps_.push_back({{}, path}); }

  // Last step first. A step that cannot be taken back is logged and the others are still
  // taken back: a folder that then keeps something is never removed.
  void undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
      const bool folder = step->from.empty();
      if (folder ? ::RemoveDirectoryW(step->to.c_str()) : ::MoveFileExW(step->to.c_str(), step->from.c_str(), 0))
        continue;
      const DWORD err = ::GetLastError();
      const std::string to = win32::narrow(step->to);
      const std::string what =
          folder ? "supprimer le dossier " + to : "remettre " + to + " à sa place " + win32::narrow(step->from);
      log::line("mise à jour : impossible de " + what + " : " + win32::error_text(err));
    }
    steps_.clear();
  }

 private:
  struct Step {
    std::wstring from;  // empty: a folder made at `to`
    std::wstring to;
  };
  std::vector<Step> steps_;
};

// Calls `step` with each entry of `from` and the same name in `to`, until a step fails.
template <class Step>
DWORD each_entry(const std::wstring& from, const std::wstring& to, Step step) {
  std::vector<std::wstring> names;
  if (const DWORD err = names_in(from, names); err != ERROR_SUCCESS) return err;
  for (const auto& name : names)
    if (const DWORD err = step(from + L"\\" + name, to + L"\\" + name); err != ERROR_SUCCESS) return err;
  return ERROR_SUCCESS;
}

// Moves everything below `from` into the folder `to`, making its folders again there: the
// folders of `from` stay, emptied, and are noted in `emptied`, each before those inside it.
DWORD move_out(const std::wstring& from, const std::wstring& to, Journal& journal, std::vector<std::wstring>& emptied) {
  return each_entry(from, to, [&](const std::wstring& source, const std::wstring& target) {
    if (!is_plain_folder(source)) return journal.move(source, target);
    if (const DWORD err = journal.make_folder(target); err != ERROR_SUCCESS) return err;
    emptied.push_back(source);
    return move_out(source, target, journal, emptied);
  });
}

// Moves each entry of `from` into `to`; a folder of both goes in entry by entry.
DWORD move_in(const std::wstring& from, const std::wstring& to, Journal& journal, std::set<std::wstring>& merged) {
  return each_entry(from, to, [&](const std::wstring& source, const std::wstring& target) {
    if (!is_plain_folder(source) || !is_plain_folder(target)) return journal.move(source, target);
    merged.insert(target);
    return move_in(source, target, journal, merged);
  });
}

}  // namespace

const char* update_package_platform() { return "windows-x86_64"; }

std::expected<void, std::string> install_update_tree(const std::filesystem::path& staged,
                                                     const std::filesystem::path& root) {
  const std::wstring root_path = root.wstring();
  const std::wstring staged_path = staged.wstring();
  for (const auto* path : {&root_path, &staged_path})
    if (const DWORD err = check_plain_folder(*path); err != ERROR_SUCCESS)
      return std::unexpected(win32::error_text(err));

  auto backup = create_unique_folder(root.parent_path(), previous_tree_prefix(root));
  if (!backup) return std::unexpected(backup.error());
  Journal journal;
  journal.made(backup->wstring());
  std::vector<std::wstring> emptied;
  std::set<std::wstring> merged;
  DWORD err = move_out(root_path, backup->wstring(), journal, emptied);
  if (err == ERROR_SUCCESS) err = move_in(staged_path, root_path, journal, merged);
  if (err != ERROR_SUCCESS) {
    journal.undo();
    return std::unexpected(win32::error_text(err));
  }

  // Folders of the previous tree that the new one lacks are empty now. One that stays (the
  // working folder of a running program) is harmless: an empty folder.
  for (auto folder = emptied.rbegin(); folder != emptied.rend(); ++folder)
    if (!merged.contains(*folder) && !::RemoveDirectoryW(folder->c_str())) {
      const DWORD why = ::GetLastError();
      if (why != ERROR_DIR_NOT_EMPTY)
        log::line("mise à jour : dossier vide laissé : " + win32::narrow(*folder) + " : " + win32::error_text(why));
    }
  return {};
}

}  // namespace quorix::platform
