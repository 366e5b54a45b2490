#include "platform/mdns.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/dns_message.hpp"
#include "platform/mdns_socket.hpp"
#include "platform/random.hpp"

namespace quorix::platform::mdns {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint16_t responder_port = 5353;
constexpr milliseconds receive_wait{100};
constexpr milliseconds txt_grace{1000};
constexpr milliseconds follow_up_every{1000};
constexpr std::size_t max_hosts = 2 * max_services;
constexpr std::size_t max_addresses = 8;
constexpr std::size_t max_query_ids = 64;
// Questions go out at these times after the start, then every `repeat_every`.
constexpr milliseconds first_queries[] = {milliseconds{0}, milliseconds{1000}, milliseconds{3000}};
constexpr milliseconds repeat_every{4000};

std::string key_of(const dns::Name& name) {
  std::string key = dns::name_text(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

std::string dotted(const std::array<std::uint8_t, 4>& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

struct Instance {
  dns::Name name;
  std::string type;
  std::optional<dns::Srv> srv;
  std::optional<std::vector<std::string>> txt;
  Clock::time_point seen;
  Clock::time_point asked{};
  bool reported = false;
};

struct Host {
  std::vector<std::string> addresses;
  Clock::time_point asked{};
};

class SocketBrowser final : public Browser {
 public:
  SocketBrowser(std::unique_ptr<Socket> socket, std::vector<dns::Name> types)
      : socket_(std::move(socket)), types_(std::move(types)), thread_([this](std::stop_token stop) { run(stop); }) {}

  std::vector<Service> take() override {
    std::lock_guard lock(mutex_);
    return std::exchange(resolved_, {});
  }

 private:
  void run(std::stop_token stop) {
    const auto started = Clock::now();
    std::size_t rounds = 0;
    while (!stop.stop_requested()) {
      const auto now = Clock::now();
      const milliseconds next = rounds < std::size(first_queries)
                                    ? first_queries[rounds]
                                    : first_queries[std::size(first_queries) - 1] +
                                          repeat_every * static_cast<int>(rounds - std::size(first_queries) + 1);
      if (now - started >= next) {
        ask_for_types();
        ++rounds;
      }
      follow_up(now);
      if (auto datagram = socket_->receive(receive_wait)) read(*datagram);
      resolve(Clock::now());
    }
  }

  void send(const std::vector<dns::Question>& questions) {
    std::uint16_t id = 0;
    random::fill(reinterpret_cast<unsigned char*>(&id), sizeof id);
    if (auto packet = dns::encode_query(id, questions)) {
      if (query_ids_.size() >= max_query_ids) query_ids_.erase(query_ids_.begin());
      query_ids_.insert(id);
      socket_->send_to_group(*packet);
    }
  }

  void ask_for_types() {
    std::vector<dns::Question> questions;
    for (const auto& type : types_) questions.push_back({type, dns::Type::ptr, true});
    send(questions);
  }

  // Asks for what the answers so far left out, at most once a second per name.
  void follow_up(Clock::time_point now) {
    for (auto& [key, instance] : instances_) {
      if (instance.reported || now - instance.asked < follow_up_every) continue;
      std::vector<dns::Question> questions;
      if (!instance.srv) questions.push_back({instance.name, dns::Type::srv, true});
      if (!instance.txt) questions.push_back({instance.name, dns::Type::txt, true});
      if (instance.srv) {
        auto& host = hosts_[key_of(instance.srv->target)];
        if (host.addresses.empty() && now - host.asked >= follow_up_every) {
          questions.push_back({instance.srv->target, dns::Type::a, true});
          host.asked = now;
        }
      }
      instance.asked = now;
      if (!questions.empty()) send(questions);
    }
  }

  void read(const Datagram& datagram) {
    if (datagram.source_port != responder_port) return;
    const auto message = dns::decode(datagram.bytes);
    if (!message || !message->is_response() || (message->flags & 0x000F) != 0) return;
    // Answers to a one-shot query carry its id (RFC 6762 §6.7); an unsolicited packet is ignored.
    if (!query_ids_.contains(message->id)) return;
    const auto now = Clock::now();
    for (const auto& r : message->records) {
      if (!r.ptr || r.klass != dns::class_in) continue;
      for (const auto& type : types_) {
        if (!dns::same_name(r.name, type) || instances_.size() >= max_services) continue;
        auto [it, added] = instances_.try_emplace(key_of(*r.ptr));
        if (added) {
          it->second.name = *r.ptr;
          it->second.type = dns::name_text(type);
          it->second.seen = now;
        }
      }
    }
    for (const auto& r : message->records) {
      if (r.klass != dns::class_in) continue;
      if (r.srv || r.txt) {
        const auto it = instances_.find(key_of(r.name));
        if (it == instances_.end()) continue;
        if (r.srv) it->second.srv = *r.srv;
        if (r.txt) it->second.txt = *r.txt;
      }
    }
    for (const auto& r : message->records) {
      if (!r.a || r.klass != dns::class_in || !wanted_host(r.name)) continue;
      auto [it, added] = hosts_.try_emplace(key_of(r.name));
      if (added && hosts_.size() > max_hosts) {
        hosts_.erase(it);
        continue;
      }
      const std::string address = dotted(*r.a);
      auto& list = it->second.addresses;
      if (list.size() < max_addresses && std::find(list.begin(), list.end(), address) == list.end())
        list.push_back(address);
    }
  }

  bool wanted_host(const dns::Name& host) const {
    for (const auto& [key, instance] : instances_)
      if (instance.srv && dns::same_name(instance.srv->target, host)) return true;
    return false;
  }

  void resolve(Clock::time_point now) {
    for (auto& [key, instance] : instances_) {
      if (instance.reported || !instance.srv) continue;
      if (!instance.txt && now - instance.seen < txt_grace) continue;
      const auto host = hosts_.find(key_of(instance.srv->target));
      if (host == hosts_.end() || host->second.addresses.empty()) continue;
      instance.reported = true;
      Service s{dns::name_text(instance.name),
                instance.type,
                dns::name_text(instance.srv->target),
                instance.srv->port,
                instance.txt.value_or(std::vector<std::string>{}),
                host->second.addresses};
      std::lock_guard lock(mutex_);
      resolved_.push_back(std::move(s));
    }
  }

  std::unique_ptr<Socket> socket_;
  const std::vector<dns::Name> types_;
  // Touched only by the browser's thread.
  std::map<std::string, Instance> instances_;
  std::map<std::string, Host> hosts_;
  std::set<std::uint16_t> query_ids_;
  std::mutex mutex_;  // guards resolved_
  std::vector<Service> resolved_;
  std::jthread thread_;  // last: it starts once everything above exists, and stops first
};

}  // namespace

std::expected<std::unique_ptr<Browser>, std::string> Browser::start(const std::vector<std::string>& types) {
  std::vector<dns::Name> names;
  for (const auto& type : types)
    if (auto name = dns::parse_name(type)) names.push_back(std::move(*name));
  if (names.empty()) return std::unexpected(std::string("no valid service type"));
  auto socket = Socket::open();
  if (!socket) return std::unexpected(socket.error());
  return std::make_unique<SocketBrowser>(std::move(*socket), std::move(names));
}

}  // namespace quorix::platform::mdns
