/*
 * Turns multicast DNS services and SSDP answers into Canon camera candidates and gathers them over
 * one timed window. discover polls both sources in a single loop, passes each mDNS service through
 * candidate_of and each SSDP answer through candidate_of_answer, and keeps the first candidate
 * seen for each ip and port.
 */
#include "camera/wifi_discovery.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "camera/wifi_ssdp.hpp"

namespace quorix::camera::wifi {

namespace {

// Each description fetched takes up to 3 s of the window.
constexpr std::size_t max_descriptions = 8;

// ASCII-only lower-casing: bytes outside A–Z, including UTF-8 sequences, pass unchanged, so the
// "canon" tests ignore case without depending on the locale.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// A TXT match is tried first. The name test needs " eos" with its leading space, so "My EOS R6"
// matches but "EOSR6" does not.
bool is_canon(const platform::mdns::Service& service) {
  for (const auto& entry : service.txt)
    if (lower_ascii(entry).find("canon") != std::string::npos) return true;
  const std::string name = lower_ascii(service.name);
  return name.find("canon") != std::string::npos || name.find(" eos") != std::string::npos ||
         name.find("powershot") != std::string::npos;
}

std::optional<Candidate> candidate_of(const platform::mdns::Service& service) {
  // A service with no address gives no candidate even when it looks Canon's, since a candidate
  // needs an ip.
  if (!is_canon(service) || service.addresses.empty()) return std::nullopt;
  Candidate c{service.addresses.front(), service.port, {}};
  for (const auto& entry : service.txt) {
    const auto eq = entry.find('=');
    // Entries with no '=' or an empty value are skipped, so "md=" does not end the search and a
    // later "model=..." can still name the model.
    if (eq == std::string::npos || eq + 1 == entry.size()) continue;
    const std::string key = lower_ascii(std::string_view(entry).substr(0, eq));
    // Only the key is lower-cased and the value keeps its case; the first matching entry wins,
    // e.g. ["MD=EOS R6", "model=x"] gives "EOS R6".
    if (key == "md" || key == "model") {
      c.model = entry.substr(eq + 1);
      break;
    }
  }
  return c;
}

const std::vector<std::string>& camera_service_types() {
  // Built once on the first call, so the returned reference stays valid for the rest of the
  // program.
  static const std::vector<std::string> types = {"_http._tcp.local.", "_canon-bjnp._tcp.local."};
  return types;
}

std::vector<Candidate> discover(const std::function<bool()>& stopped, const WindowTiming& timing) {
  std::vector<Candidate> found;
  // Duplicates are judged on ip and port only: a later sighting of the same pair by the other
  // protocol is dropped even if it names a model.
  const auto add = [&](const std::optional<Candidate>& c) {
    if (!c) return;
    const bool seen =
        std::any_of(found.begin(), found.end(), [&](const Candidate& f) { return f.ip == c->ip && f.port == c->port; });
    if (!seen) found.push_back(*c);
  };
  // Both ways at once, each candidate in the order it came, whichever way found it first.
  auto browser = platform::mdns::Browser::start(camera_service_types());
  auto search = platform::ssdp::Search::start(ccapi_search_target);
  // If only one protocol starts, the loop still runs and the other's batches stay empty.
  if (!browser && !search) return found;
  // Counts the SSDP answers passed to candidate_of_answer, each of which may wait on an HTTP
  // fetch; after max_descriptions, later answers are still taken but dropped.
  std::size_t descriptions = 0;
  const auto end = std::chrono::steady_clock::now() + timing.length;
  while (!stopped() && std::chrono::steady_clock::now() < end) {
    const auto services = browser ? (*browser)->take() : std::vector<platform::mdns::Service>{};
    for (const auto& service : services) add(candidate_of(service));
    const auto answers = search ? (*search)->take() : std::vector<platform::ssdp::Response>{};
    for (const auto& answer : answers)
      if (descriptions < max_descriptions && !stopped()) {
        ++descriptions;
        add(candidate_of_answer(answer));
      }
    // Sleeps only when neither source had anything, so bursts are drained without delay; the
    // window end is checked once per pass, so a fetch in progress can run past it.
    if (services.empty() && answers.empty()) std::this_thread::sleep_for(timing.idle_wait);
  }
  return found;
}

}  // namespace quorix::camera::wifi
