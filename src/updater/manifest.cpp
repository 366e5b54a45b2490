/*
 * Reads the update manifest and orders version texts. parse_manifest parses under bounded_json's
 * peer_answer limits and requires a non-empty "version". Text members are absent, null or strings.
 * A missing or null "packages" or platform entry yields a manifest without a package, not an
 * error. compare_versions parses both texts into numeric parts plus pre-release identifiers and
 * compares numbers first, then pre-releases.
 */
#include "updater/manifest.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/bounded_json.hpp"
#include "base/json.hpp"
#include "updater/messages.hpp"

namespace quorix::updater {

namespace {

std::unexpected<std::string> unreadable(const std::string& detail) {
  return std::unexpected(std::string(messages::unreadable_manifest) + " : " + detail);
}

// A member that must be text when present; absent or null gives "".
std::expected<std::string, std::string> optional_text(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return "";
  // A present non-text member makes the whole manifest unreadable rather than being ignored.
  if (!it->is_string()) return unreadable(std::string("« ") + name + " » n'est pas un texte");
  return it->get<std::string>();
}

// Always yields at least one part: "" gives [""], and "a..b" gives ["a", "", "b"], which lets
// callers reject empty pieces.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Version {
  std::vector<std::uint64_t> numbers;
  std::vector<std::string_view> pre_release;
};

// For example, "v1.2.0-rc.1+build" becomes numbers [1, 2, 0] with pre-release ["rc", "1"]. An
// empty text, "1..2" or "1.2-" all give nullopt.
std::optional<Version> parse_version(std::string_view v) {
  if (!v.empty() && (v.front() == 'v' || v.front() == 'V')) v.remove_prefix(1);
  v = v.substr(0, v.find('+'));
  Version out;
  if (const auto dash = v.find('-'); dash != std::string_view::npos) {
    out.pre_release = split(v.substr(dash + 1), '.');
    v = v.substr(0, dash);
    if (std::ranges::any_of(out.pre_release, &std::string_view::empty)) return std::nullopt;
  }
  for (auto part : split(v, '.')) {
    std::uint64_t n = 0;
    if (!all_digits(part)) return std::nullopt;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // A number too large for 64 bits is refused instead of wrapped.
    if (ec != std::errc{}) return std::nullopt;
    out.numbers.push_back(n);
  }
  return out;
}

// All-digit identifiers compare by value after their leading zeros are dropped: the longer one is
// larger, and equal lengths compare as text, so "010" equals "10" and "9" < "10". Numeric sorts
// before alphanumeric, and two alphanumerics compare byte by byte.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<std::strong_ordering> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a), vb = parse_version(b);
  if (!va || !vb) return std::nullopt;
  // Missing trailing parts count as 0, so "1.2" equals "1.2.0".
  const size_t n = std::max(va->numbers.size(), vb->numbers.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = i < va->numbers.size() ? va->numbers[i] : 0;
    const auto y = i < vb->numbers.size() ? vb->numbers[i] : 0;
    if (x != y) return x <=> y;
  }
  const auto& pa = va->pre_release;
  const auto& pb = vb->pre_release;
  // When only one side has a pre-release, that side is the lesser, since 1.0.0-rc.1 < 1.0.0. When
  // neither has one, the sizes are equal and the versions are equal.
  if (pa.empty() || pb.empty()) return pb.size() <=> pa.size();  // a release follows its pre-releases
  for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i)
    if (auto c = compare_identifiers(pa[i], pb[i]); c != 0) return c;
  // With all shared identifiers equal, the longer list wins: "rc.1.1" > "rc.1".
  return pa.size() <=> pb.size();
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text, std::string_view platform) {
  const json doc = bounded_json::parse_or_discarded(text, bounded_json::peer_answer);
  if (doc.is_discarded() || !doc.is_object()) return unreadable("JSON attendu");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string() || version->get<std::string>().empty())
    return unreadable("« version » absente");
  Manifest m;
  m.version = version->get<std::string>();
  auto notes = optional_text(doc, "notes");
  auto date = optional_text(doc, "date");
  if (!notes) return std::unexpected(notes.error());
  if (!date) return std::unexpected(date.error());
  m.notes = *notes;
  m.date = *date;

  auto packages = doc.find("packages");
  if (packages == doc.end() || packages->is_null()) return m;
  if (!packages->is_object()) return unreadable("« packages » n'est pas un objet");
  auto entry = packages->find(std::string(platform));
  if (entry == packages->end() || entry->is_null()) return m;
  if (!entry->is_object()) return unreadable("« packages." + std::string(platform) + " » n'est pas un objet");
  auto url = optional_text(*entry, "url");
  auto signature = optional_text(*entry, "signature");
  if (!url) return std::unexpected(url.error());
  if (!signature) return std::unexpected(signature.error());
  // An entry for this platform must name a URL; only the signature may be empty here, and the
  // installer refuses an empty one.
  if (url->empty()) return unreadable("« packages." + std::string(platform) + ".url » absente");
  m.package = Offer{m.version, m.notes, m.date, *url, *signature};
  return m;
}

}  // namespace quorix::updater
