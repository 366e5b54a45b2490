#include "platform/environment.hpp"

#include "base/text.hpp"

namespace quorix::platform::environment {

namespace {

// The lookup rule shared by find and get: an exact-case name ends the search, the first
// name equal without regard to ASCII case is kept in case none does.
class Lookup {
 public:
  explicit Lookup(std::string_view name) : name_(name) {}

  bool valid() const { return !name_.empty() && name_.find('=') == std::string_view::npos; }

  // False once the exact name is seen.
  bool see(std::string_view entry) {
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return true;
    if (entry.substr(0, eq) == name_) {
      exact_ = entry.substr(eq + 1);
      return false;
    }
    if (!folded_ && text::iequals_ascii(entry.substr(0, eq), name_)) folded_ = entry.substr(eq + 1);
    return true;
  }

  std::optional<std::string_view> exact() const { return exact_; }
  std::optional<std::string_view> folded() const { return folded_; }

 private:
  std::string_view name_;
  std::optional<std::string_view> exact_;
  std::optional<std::string_view> folded_;
};

}  // namespace

std::optional<std::string_view> find(const std::vector<std::string>& all, std::string_view name) {
  Lookup lookup(name);
  if (!lookup.valid()) return std::nullopt;
  for (const auto& e : all)
    if (!lookup.see(e)) return lookup.exact();
  return lookup.folded();
}

std::optional<std::string> get(std::string_view name) {
  Lookup lookup(name);
  if (!lookup.valid()) return std::nullopt;
  // An entry lives only for its visit: a match is copied as soon as it is seen, and the
  // exact one replaces a folded one.
  std::optional<std::string> value;
  visit_entries([&](std::string_view entry) {
    if (!lookup.see(entry)) {
      value = std::string(*lookup.exact());
      return false;
    }
    if (!value && lookup.folded()) value = std::string(*lookup.folded());
    return true;
  });
  return value;
}

}  // namespace quorix::platform::environment
