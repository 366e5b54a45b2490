#pragma once

namespace quorix::platform {

// The program that unpacks ZIP archives with the arguments -xf ARCHIVE -C FOLDER:
// Windows' own tar; on Linux bsdtar, since GNU tar cannot read ZIP.
const char* archive_tool();

}  // namespace quorix::platform
