/*
 * Reads the camera's /ccapi and event/polling answers. Every body goes through one bounded,
 * order-keeping parse, and a body that fails to parse gives an empty optional. probe_versions and
 * polling_version read the version listing, choose_version and plain_version pick among version
 * names, and added_contents takes the picture entries from a poll answer.
 */
#include "camera/ccapi_json.hpp"

#include "base/bounded_json.hpp"
#include "base/json.hpp"

namespace quorix::camera::ccapi {

namespace {

// Member order is kept so that probe_versions reports the versions in the order the camera lists
// them; the peer_answer bounds apply to whatever the camera sent.
std::optional<ordered_json> parse(std::string_view body) {
  auto value = bounded_json::parse_ordered(body, bounded_json::peer_answer);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace

std::optional<std::vector<std::string>> probe_versions(std::string_view body) {
  const auto value = parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& item : value->items()) names.push_back(item.key());
  return names;
}

namespace {

// The version becomes a segment of the polling URL: letters and digits only.
bool plain_version(const std::string& name) {
  // For example "ver110" passes, while "ver1.0" and "ver100/" fail the character check. A name
  // without the prefix fails outright.
  if (!name.starts_with("ver")) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

std::string choose_version(const std::vector<std::string>& names) {
  std::string best;
  for (const auto& name : names)
    if (plain_version(name) && name > best) best = name;
  // Names are compared as bytes, so among "ver100", "ver110" and "ver130" the last wins. An empty
  // list, or one where every name is rejected, falls back to "ver100".
  return best.empty() ? "ver100" : best;
}

namespace {

// An entry of a version's listing: {"path": "<origin>/ccapi/<version>/<endpoint>", "get": …}.
bool lists_polling(const ordered_json& listing, const std::string& version) {
  if (!listing.is_array()) return false;
  // For "ver110" the path must end in "/ver110/event/polling". The leading slash stops a longer
  // segment that ends in the same text from counting.
  const std::string endpoint = "/" + version + "/event/polling";
  for (const auto& entry : listing) {
    if (!entry.is_object()) continue;
    const auto path = entry.find("path");
    if (path != entry.end() && path->is_string() && path->get_ref<const std::string&>().ends_with(endpoint))
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> polling_version(std::string_view body) {
  const auto value = parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  std::optional<std::string> best;
  for (const auto& item : value->items())
    if (plain_version(item.key()) && (!best || item.key() > *best) && lists_polling(item.value(), item.key()))
      best = item.key();
  return best;
}

std::string polling_query(const std::string& version) { return version == "ver100" ? "continue=on" : "timeout=long"; }

std::optional<std::vector<std::string>> added_contents(std::string_view body) {
  const auto value = parse(body);
  if (!value) return std::nullopt;
  std::vector<std::string> urls;
  // Valid JSON of another shape, or JSON without an addedcontents array, gives an empty list
  // rather than nothing, so the caller sees a successful poll with no pictures. Entries that are
  // not text are dropped.
  if (!value->is_object()) return urls;
  const auto member = value->find("addedcontents");
  if (member == value->end() || !member->is_array()) return urls;
  for (const auto& entry : *member)
    if (entry.is_string()) urls.push_back(entry.get<std::string>());
  return urls;
}

}  // namespace quorix::camera::ccapi
