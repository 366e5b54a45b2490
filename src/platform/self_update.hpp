#pragma once
// What the self-updater needs of the operating system: putting an unpacked update in the
// place of the installed program files while the program runs from them, and clearing on
// the next start what that had to leave behind.
//
// Linux swaps the two folders in one step (renameat2 with RENAME_EXCHANGE): a running
// program keeps its open files through any rename, so the previous tree can go at once.
//
// Windows can rename a running executable but cannot delete or overwrite it, and cannot
// rename a folder that holds an open file. There the install root's folders stay where they
// are: each file, link and junction below it is moved aside into a backup folder of ours
// beside the root (same volume, so renames only; the folders are made again there), then
// each entry of the new tree is moved in, into the folders left in place where both trees
// have one. A failure at any point moves every entry back in the reverse order, so that the
// root holds its previous files exactly, byte for byte, and the backup folder goes again.
// After success the backup folder, the running executable inside it, waits for the next
// start, when remove_update_leftovers removes it.
#include <expected>
#include <filesystem>
#include <string>

namespace quorix::platform {

// The key of this build's entry in the update manifest's packages: "linux-x86_64",
// "windows-x86_64".
const char* update_package_platform();

// The name of a backup folder beside the install root `root` is this prefix,
// "." + the root's name + "-previous-", followed by 16 random hexadecimal digits.
std::string previous_tree_prefix(const std::filesystem::path& root);

// Puts the tree held by `staged`, a folder beside `root` on the same file system, in the
// place of the tree held by the install root `root`. Neither path may be a link.
//
// Afterwards `root` holds the new tree, and `staged` only what its caller may remove at
// once: the previous tree on Linux; on Windows the emptied folders of the new tree, the
// previous tree being kept in a backup folder (previous_tree_prefix) beside `root` until
// the next start.
//
// On failure, the system's text, with `root` and `staged` as they were and no backup folder
// left. Should even moving back fail (a disk pulled out), what stays in the backup folder is
// named in the log and kept, never removed.
//
// Not to run at the same time as another call of this facility for the same root.
std::expected<void, std::string> install_update_tree(const std::filesystem::path& staged,
                                                     const std::filesystem::path& root);

// Removes, beside `root`, every folder whose name is exactly previous_tree_prefix(root)
// and 16 hexadecimal digits: meant for the start of the program, once the programs of the
// previous tree have ended. Any other name is left alone, and so is a link or a file with
// such a name; inside such a folder a link or junction is removed as a link and never
// followed. What cannot be removed now (a program of the previous tree still running) is
// named in the log and left for the next start.
void remove_update_leftovers(const std::filesystem::path& root);

}  // namespace quorix::platform
