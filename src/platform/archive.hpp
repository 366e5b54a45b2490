#pragma once
#include <string>

namespace quorix::platform {

// The program that unpacks ZIP archives, with bsdtar's arguments (-x, -f ARCHIVE, -C FOLDER,
// --no-same-owner, --no-same-permissions): Windows' own tar, which is bsdtar; on Linux
// bsdtar itself, since GNU tar cannot read ZIP.
//
// On Windows it is named by its full path in the system folder: a bare name would be looked
// up in the current folder before the system folder, and the launcher runs as administrator.
// When the system folder cannot be had it is empty, so that no program starts.
std::string archive_tool();

}  // namespace quorix::platform
