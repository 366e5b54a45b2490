#pragma once
// Which services on the network are Canon cameras, and the candidates they give.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mdns.hpp"

namespace quorix::camera::wifi {

struct Candidate {
  std::string ip;
  std::uint16_t port = 0;
  std::string model;  // empty when the service names none
};

// Canon's when a TXT string, lower-cased, contains "canon"; else when the full service
// name, lower-cased, contains "canon", " eos" or "powershot".
bool is_canon(const platform::mdns::Service& service);

// The candidate a Canon service with an address gives: its first address, its port, and
// the first non-empty value of a TXT key "md" or "model" (any case).
std::optional<Candidate> candidate_of(const platform::mdns::Service& service);

// The service types a camera may announce.
const std::vector<std::string>& camera_service_types();

struct WindowTiming {
  std::chrono::milliseconds length{5000};
  std::chrono::milliseconds idle_wait{150};
};

// Browses by multicast DNS and searches by SSDP (wifi_ssdp.hpp) for `timing.length` (or
// until `stopped` says so) and returns the Canon cameras found, in the order they were
// found, each ip and port once. None when neither can start.
std::vector<Candidate> discover(const std::function<bool()>& stopped, const WindowTiming& timing = {});

}  // namespace quorix::camera::wifi
