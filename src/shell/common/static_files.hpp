#pragma once
// The UI's files as both shells serve them: the desktop shell's app scheme and the loopback
// host answer the same request path with the same file, the same refusal and the same type.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::shell {

struct StaticFile {
  std::filesystem::path path;  // inside the UI folder, whose own path has its links resolved
  std::string body;
  std::string_view mime_type;     // without parameters
  std::string_view content_type;  // the Content-Type header: text types name their charset
  bool app_page = false;          // index.html: never cached
};

// The folder-relative path that a request path names, percent-decoded once, or nullopt when
// it may not name a file of the UI folder: not starting with "/", a malformed or
// double-encoded escape, NUL or another control character, a backslash, a drive colon or
// another character Windows does not allow in names, an empty component ("//" makes an
// absolute path), a component starting with "." ("..", ".", hidden files) or ending in "."
// or " " (Windows drops those and opens another file). A trailing "/" is allowed.
std::optional<std::string> ui_relative_path(std::string_view request_path);

// The file that a request path (as sent: percent-encoded, without the query) names in the
// UI folder. A path without an extension that names no file is a route of the page and gets
// index.html. The file is opened once and never through a link, whether the link is at its
// name or among the folders on the way, and wherever it leads: a name that is a link is
// refused, not taken for a route.
std::optional<StaticFile> resolve_static_file(const std::filesystem::path& ui_root, std::string_view request_path);

}  // namespace quorix::shell
