/*
 * Guards JSON parsing with the byte and depth bounds of a Limits value. check tests the size, then
 * scans nesting without recursion, and only text that passes reaches the library parser. parse,
 * parse_ordered and parse_or_discarded share one template and differ only in value type or in
 * turning a refusal into a discarded value. read_file checks the file's kind and size before
 * reading, reads at most max_bytes, checks the text again and parses it, tagging each refusal with
 * a fault and the path.
 */
#include "base/bounded_json.hpp"

#include "base/files.hpp"

namespace quorix::bounded_json {

namespace fs = std::filesystem;

namespace {

// Outside strings every bracket is structure and inside them none is, so for any text the
// parser accepts this count is its exact nesting; for other text the parser refuses anyway.
bool deeper_than(std::string_view text, std::size_t limit) {
  // For [{"a":"]"}] with limit 1, the { makes depth 2 and returns true; the ] inside the string
  // never lowers the count.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

template <class Json>
std::expected<Json, std::string> parse_as(std::string_view text, const Limits& limits) {
  if (auto fits = check(text, limits); !fits) return std::unexpected(std::move(fits.error()));
  try {
    // The parser's json::exception becomes the error text, so callers get a value instead of a
    // throw.
    return Json::parse(text);
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::string over_size(const Limits& limits) { return too_large + std::to_string(limits.max_bytes) + too_large_end; }

std::unexpected<FileError> refused(const fs::path& path, FileError::Fault fault, const std::string& reason) {
  return std::unexpected(FileError{fault, path.string() + " : " + reason});
}

}  // namespace

std::expected<void, std::string> check(std::string_view text, const Limits& limits) {
  if (text.size() > limits.max_bytes) return std::unexpected(over_size(limits));
  if (deeper_than(text, limits.max_depth))
    return std::unexpected(too_deep + std::to_string(limits.max_depth) + too_deep_end);
  return {};
}

std::expected<json, std::string> parse(std::string_view text, const Limits& limits) {
  return parse_as<json>(text, limits);
}

std::expected<ordered_json, std::string> parse_ordered(std::string_view text, const Limits& limits) {
  return parse_as<ordered_json>(text, limits);
}

json parse_or_discarded(std::string_view text, const Limits& limits) {
  auto value = parse(text, limits);
  return value ? std::move(*value) : json(json::value_t::discarded);
}

std::expected<std::optional<json>, FileError> read_file(const fs::path& path, const Limits& limits) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // This is tested before ec, so an absent file always ends here with an empty optional.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) return refused(path, FileError::unreadable, ec.message());
  if (status.type() != fs::file_type::regular) return refused(path, FileError::unreadable, not_regular);
  const auto size = fs::file_size(path, ec);
  if (ec) return refused(path, FileError::unreadable, ec.message());
  // An oversized file is refused before any byte is read; read_bounded and check below still catch
  // a file that grows after this point.
  if (size > limits.max_bytes) return refused(path, FileError::over_limit, over_size(limits));
  auto text = files::read_bounded(path, limits.max_bytes);
  if (!text) return refused(path, FileError::unreadable, cannot_read);
  if (auto fits = check(*text, limits); !fits) return refused(path, FileError::over_limit, fits.error());
  try {
    return std::optional<json>(json::parse(*text));
  } catch (const json::exception& e) {
    return refused(path, FileError::not_json, e.what());
  }
}

}  // namespace quorix::bounded_json
