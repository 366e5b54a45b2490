/*
 * Maps a request path to a file of the UI folder. ui_relative_path decodes the path once and
 * rejects any character or component that could change its meaning. resolve_static_file reads the
 * file below the canonical root through platform::read_file_below and falls back to index.html for
 * routes without an extension. The extension picks the media types from a fixed table, ignoring
 * case, with application/octet-stream for anything else.
 */
#include "shell/common/static_files.hpp"

#include <algorithm>
#include <system_error>

#include "base/text.hpp"
#include "platform/file_below.hpp"

namespace quorix::shell {

namespace fs = std::filesystem;

namespace {

struct MediaType {
  std::string_view extension;
  std::string_view mime_type;
  std::string_view content_type;
};

constexpr MediaType media_types[] = {
    {".html", "text/html", "text/html; charset=utf-8"},
    {".js", "text/javascript", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript", "text/javascript; charset=utf-8"},
    {".css", "text/css", "text/css; charset=utf-8"},
    {".txt", "text/plain", "text/plain; charset=utf-8"},
    {".json", "application/json", "application/json"},
    {".map", "application/json", "application/json"},
    {".svg", "image/svg+xml", "image/svg+xml"},
    {".png", "image/png", "image/png"},
    {".jpg", "image/jpeg", "image/jpeg"},
    {".jpeg", "image/jpeg", "image/jpeg"},
    {".gif", "image/gif", "image/gif"},
    {".webp", "image/webp", "image/webp"},
    {".ico", "image/x-icon", "image/x-icon"},
    {".woff", "font/woff", "font/woff"},
    {".woff2", "font/woff2", "font/woff2"},
    {".ttf", "font/ttf", "font/ttf"},
    {".wasm", "application/wasm", "application/wasm"},
};
constexpr MediaType unknown_type{"", "application/octet-stream", "application/octet-stream"};

// Only the last extension counts: "app.min.js" is ".js", while "archive.tar.gz" is ".gz" and so
// gets unknown_type.
const MediaType& media_type(const fs::path& file) {
  const auto extension = file.extension().string();
  for (const auto& type : media_types)
    if (text::iequals_ascii(extension, type.extension)) return type;
  return unknown_type;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Any malformed escape fails the whole path instead of passing '%' through.
std::optional<std::string> percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Two characters must follow '%', so "%4" at the end (size 2, i + 2 = 2) fails.
    if (i + 2 >= s.size()) return std::nullopt;
    const int high = hex_value(s[i + 1]), low = hex_value(s[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%2F" gives 2 * 16 + 15 = 47, a '/', so a decoded slash splits components like
    // a literal one.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

// None of these is in a name of the UI's build, and each means more than a name character
// to some layer: a separator, a drive, a wildcard, or a second round of decoding ("%").
bool forbidden(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up pass, so UTF-8 names are allowed.
  return byte < 0x20 || byte == 0x7f || std::string_view("\\:*?\"<>|%").find(c) != std::string_view::npos;
}

bool plain_component(std::string_view part) {
  // The empty check rejects "//" and a leading slash left after decoding; the dot checks cover "."
  // and "..".
  return !part.empty() && part.front() != '.' && part.back() != '.' && part.back() != ' ';
}

// No file of the UI's build is near this size.
constexpr std::size_t max_file_bytes = 64 << 20;

struct Lookup {
  std::optional<std::string> body;  // a regular file inside the folder, reached through no link
  bool refused = false;             // the name exists but is a link or leads through one
};

Lookup look_up(const fs::path& root, const fs::path& relative) {
  auto bytes = platform::read_file_below(root, relative, max_file_bytes);
  if (bytes) return {std::string(bytes->begin(), bytes->end())};
  using Kind = platform::BelowFailure::Kind;
  const Kind kind = bytes.error().kind;
  // An absent name or one that is not a regular file lets the caller try index.html; any other
  // failure, a link included, is a refusal.
  return {std::nullopt, kind != Kind::absent && kind != Kind::not_a_file};
}

}  // namespace

std::optional<std::string> ui_relative_path(std::string_view request_path) {
  if (!request_path.starts_with('/')) return std::nullopt;
  auto decoded = percent_decoded(request_path.substr(1));
  // Checking after decoding catches encoded backslashes and control bytes; a decoded '%' is
  // forbidden, which is what refuses double encoding.
  if (!decoded || std::ranges::any_of(*decoded, forbidden)) return std::nullopt;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    if (!plain_component(rest.substr(0, slash))) return std::nullopt;
    // A trailing '/' leaves rest empty, so the loop ends without checking an empty last component;
    // an empty path skips the loop and becomes a route.
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return decoded;
}

std::optional<StaticFile> resolve_static_file(const fs::path& ui_root, std::string_view request_path) {
  const auto relative = ui_relative_path(request_path);
  if (!relative) return std::nullopt;
  std::error_code ec;
  // A missing or unreadable root gives nullopt; the returned path is built from the resolved
  // folder.
  const auto root = fs::canonical(ui_root, ec);
  if (ec) return std::nullopt;

  // A folder's path ("", "library/") names no file: it is a route of the page.
  fs::path named(std::u8string(relative->begin(), relative->end()));
  Lookup found;
  if (!relative->empty() && !relative->ends_with('/')) found = look_up(root, named);
  // Set before the fallback, so a direct request for index.html is marked as well.
  bool app_page = *relative == "index.html";
  if (found.refused) return std::nullopt;
  if (!found.body) {
    // Only names without an extension are routes: a missing "logo.png" is not found, while
    // "library/item" gets index.html.
    if (named.has_extension()) return std::nullopt;
    named = "index.html";
    found = look_up(root, named);
    if (!found.body) return std::nullopt;
    app_page = true;
  }
  const fs::path path = root / named;
  const auto& type = media_type(path);
  // The type comes from the final name, so a route served as index.html gets text/html.
  return StaticFile{path, std::move(*found.body), type.mime_type, type.content_type, app_page};
}

}  // namespace quorix::shell
