#include "camera/wifi_discovery.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorix::camera::wifi {

namespace {

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool is_canon(const platform::mdns::Service& service) {
  for (const auto& entry : service.txt)
    if (lower_ascii(entry).find("canon") != std::string::npos) return true;
  const std::string name = lower_ascii(service.name);
  return name.find("canon") != std::string::npos || name.find(" eos") != std::string::npos ||
         name.find("powershot") != std::string::npos;
}

std::optional<Candidate> candidate_of(const platform::mdns::Service& service) {
  if (!is_canon(service) || service.addresses.empty()) return std::nullopt;
  Candidate c{service.addresses.front(), service.port, {}};
  for (const auto& entry : service.txt) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos || eq + 1 == entry.size()) continue;
    const std::string key = lower_ascii(std::string_view(entry).substr(0, eq));
    if (key == "md" || key == "model") {
      c.model = entry.substr(eq + 1);
      break;
    }
  }
  return c;
}

const std::vector<std::string>& camera_service_types() {
  static const std::vector<std::string> types = {"_http._tcp.local.", "_canon-bjnp._tcp.local."};
  return types;
}

std::vector<Candidate> discover(const std::function<bool()>& stopped, const WindowTiming& timing) {
  std::vector<Candidate> found;
  auto browser = platform::mdns::Browser::start(camera_service_types());
  if (!browser) return found;
  const auto end = std::chrono::steady_clock::now() + timing.length;
  while (!stopped() && std::chrono::steady_clock::now() < end) {
    const auto services = (*browser)->take();
    for (const auto& service : services) {
      const auto c = candidate_of(service);
      if (!c) continue;
      const bool seen = std::any_of(found.begin(), found.end(),
                                    [&](const Candidate& f) { return f.ip == c->ip && f.port == c->port; });
      if (!seen) found.push_back(*c);
    }
    if (services.empty()) std::this_thread::sleep_for(timing.idle_wait);
  }
  return found;
}

}  // namespace quorix::camera::wifi
