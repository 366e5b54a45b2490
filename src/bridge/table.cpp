/*
 * Stores command entries in a map whose transparent comparator lets find() take a string_view
 * without building a string. The detail helpers describe a JSON value's kind for error texts and
 * detect NUL characters anywhere inside a value.
 */
#include "bridge/table.hpp"

#include <stdexcept>

namespace quorix::bridge {

namespace detail {
std::string json_kind(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    // Scalars carry their dumped value, e.g. true gives "boolean true" and a string gives its
    // quoted, escaped form; arrays and objects are named only.
    case json::value_t::boolean: return "boolean " + v.dump();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer " + v.dump();
    case json::value_t::number_float: return "number " + v.dump();
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

// Recurses through arrays and objects, checking object keys as well as values; numbers, booleans
// and null never carry a NUL.
bool carries_nul(const json& v) {
  switch (v.type()) {
    case json::value_t::string: return v.get_ref<const std::string&>().find('\0') != std::string::npos;
    case json::value_t::array:
      for (const auto& item : v)
        if (carries_nul(item)) return true;
      return false;
    case json::value_t::object:
      for (const auto& [k, item] : v.items())
        if (k.find('\0') != std::string::npos || carries_nul(item)) return true;
      return false;
    default: return false;
  }
}
}  // namespace detail

void Table::add(std::string name, bool async, Handler handler) {
  // A second registration of the same name throws instead of replacing the first.
  if (entries_.contains(name)) throw std::logic_error("command registered twice: " + name);
  // The entry copies the name before the name is moved into the map key.
  Entry entry{name, async, std::move(handler)};
  entries_.emplace(std::move(name), std::move(entry));
}

const Table::Entry* Table::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> Table::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  // Names come out sorted, because std::map iterates in key order.
  for (const auto& [name, _] : entries_) out.push_back(name);
  return out;
}

}  // namespace quorix::bridge
