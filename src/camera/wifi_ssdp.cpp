/*
 * Turns SSDP answers into camera candidates by fetching and reading the UPnP description each one
 * points to. candidate_of_answer checks the answer's location with http_origin, fetches it within
 * tight limits, and hands the XML to candidate_of_description, which reads two elements with
 * element_text and keeps the candidate only when the access URL names the host that answered.
 */
#include "camera/wifi_ssdp.hpp"

#include <chrono>

#include "base/text.hpp"
#include "platform/http.hpp"

namespace quorix::camera::wifi {

namespace {

namespace udp = platform::udp;
using std::chrono::milliseconds;

// Serves as the connect, stall and total limit of one description fetch.
constexpr milliseconds description_time{3000};

// The text of the first element whose name, without its namespace prefix, is `name`, with
// the five predefined entities decoded; nothing when there is none.
std::optional<std::string> element_text(std::string_view xml, std::string_view name) {
  // A plain scan rather than an XML parser: each '<' is tried in turn, the tag name runs to '>',
  // '/' or whitespace, and closing tags simply fail to match.
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    std::size_t end = at + 1;
    while (end < xml.size() && xml[end] != '>' && xml[end] != '/' && xml[end] != ' ' && xml[end] != '\t' &&
           xml[end] != '\r' && xml[end] != '\n')
      ++end;
    std::string_view tag = xml.substr(at + 1, end - at - 1);
    // A namespace prefix is dropped, so "dlna:X_accessURL" matches "X_accessURL".
    if (const auto colon = tag.find(':'); colon != std::string_view::npos) tag.remove_prefix(colon + 1);
    if (tag != name) continue;
    const auto open_end = xml.find('>', end);
    // A self-closing element such as <modelName/> gives nothing rather than empty text.
    if (open_end == std::string_view::npos || xml[open_end - 1] == '/') return std::nullopt;
    // The text runs to the next '<', so an element with children yields only the text before its
    // first child.
    const auto close = xml.find('<', open_end);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view raw = xml.substr(open_end + 1, close - open_end - 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out.push_back(raw[i]);
        continue;
      }
      static constexpr std::pair<std::string_view, char> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool known = false;
      for (const auto& [entity, c] : entities)
        if (raw.substr(i, entity.size()) == entity) {
          out.push_back(c);
          i += entity.size() - 1;
          known = true;
          break;
        }
      // An unknown entity, numeric ones included, makes the element unreadable instead of being
      // copied.
      if (!known) return std::nullopt;
    }
    return text::trimmed(out);
  }
  return std::nullopt;
}

bool printable_text(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

std::optional<HttpOrigin> http_origin(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (url.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if ((url[i] | 0x20) != scheme[i]) return std::nullopt;
  url.remove_prefix(scheme.size());
  const std::string_view authority = url.substr(0, url.find('/'));
  const auto colon = authority.find(':');
  // Only a dotted IPv4 address is accepted as the host; a host name gives nothing.
  const auto address = udp::parse_dotted(authority.substr(0, colon));
  if (!address) return std::nullopt;
  HttpOrigin out{*address, 80};
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    // The five-digit limit keeps the sum small; "65536" passes it and is refused by the range
    // check below.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    out.port = static_cast<std::uint16_t>(port);
  }
  return out;
}

std::optional<Candidate> candidate_of_description(std::string_view xml, const udp::Address& host) {
  const auto access = element_text(xml, "X_accessURL");
  if (!access) return std::nullopt;
  const auto origin = http_origin(*access);
  // The access URL must name the host that answered, though its port may differ from the
  // description's.
  if (!origin || origin->address != host) return std::nullopt;
  std::string model = element_text(xml, "modelName").value_or("");
  // A model that does not fit is cleared; the candidate is kept.
  if (model.size() > max_model_bytes || !printable_text(model)) model.clear();
  return Candidate{udp::dotted(host), origin->port, model};
}

std::optional<Candidate> candidate_of_answer(const platform::ssdp::Response& answer) {
  const auto origin = http_origin(answer.location);
  // Both checks come before any request, so nothing is fetched from a host other than the one that
  // answered.
  if (!origin || origin->address != answer.source || !udp::allowed_device_address(origin->address, answer.source))
    return std::nullopt;
  platform::http::Request request(answer.location);
  request.connect_timeout = description_time;
  request.stall_timeout = description_time;
  request.time_limit = description_time;
  // No redirects, so the request stays on the host that was checked.
  request.max_redirects = 0;
  std::string xml;
  const auto head = platform::http::get(request, [&](std::string_view chunk) -> std::optional<std::string> {
    // Returning a text from the callback hands an error to get; the body collected never exceeds
    // max_description_bytes.
    if (xml.size() + chunk.size() > max_description_bytes) return std::string("description too large");
    xml.append(chunk);
    return std::nullopt;
  });
  if (!head) return std::nullopt;
  return candidate_of_description(xml, answer.source);
}

}  // namespace quorix::camera::wifi
