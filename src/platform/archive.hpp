#pragma once

namespace quorix::platform {

// The program that unpacks ZIP archives, with bsdtar's arguments (-x, -f ARCHIVE, -C FOLDER,
// --no-same-owner, --no-same-permissions): Windows' own tar, which is bsdtar; on Linux
// bsdtar itself, since GNU tar cannot read ZIP.
const char* archive_tool();

}  // namespace quorix::platform
