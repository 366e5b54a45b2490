#include "platform/mdns.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/dns_message.hpp"
#include "platform/multicast_socket.hpp"
#include "platform/random.hpp"

namespace quorix::platform::mdns {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr udp::Group group{{224, 0, 0, 251}, 5353, 255};  // TTL 255: RFC 6762 §11
constexpr milliseconds receive_wait{100};
constexpr milliseconds txt_grace{1000};
constexpr milliseconds follow_up_every{1000};
constexpr int max_follow_ups = 3;
constexpr milliseconds address_wait{1500};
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

struct Records {
  std::optional<dns::Srv> srv;
  std::optional<std::vector<std::string>> txt;
};

struct Instance : Records {
  dns::Name name;
  std::string type;
  Clock::time_point seen;
  Clock::time_point asked{};
  int follow_ups = 0;
  bool reported = false;
};

struct Host {
  std::vector<std::string> addresses;
  Clock::time_point asked{};
  int follow_ups = 0;
};

class SocketBrowser final : public Browser {
 public:
  SocketBrowser(std::unique_ptr<udp::MulticastSocket> socket, bool on_group_port, std::vector<dns::Name> types)
      : socket_(std::move(socket)),
        on_group_port_(on_group_port),
        types_(std::move(types)),
        thread_([this](std::stop_token stop) { run(stop); }) {}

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

  // One question a packet: a responder answers a querier on another port than 5353 in at
  // most 512 bytes and drops what does not fit, so a packet of several questions may never
  // get all of its answers.
  void send(const dns::Question& question) {
    std::uint16_t id = 0;
    if (!on_group_port_) random::fill(reinterpret_cast<unsigned char*>(&id), sizeof id);
    // On the group's port, questions ask for answers on the group (QM), which every program
    // listening there receives, the system's own responder included.
    const dns::Question asked{question.name, question.type, !on_group_port_};
    if (auto packet = dns::encode_query(id, {asked})) {
      if (query_ids_.size() >= max_query_ids) query_ids_.erase(query_ids_.begin());
      query_ids_.insert(id);
      socket_->send_to_group(*packet);
    }
  }

  void ask_for_types() {
    for (const auto& type : types_) send({type, dns::Type::ptr});
  }

  // Asks for what the answers so far left out, at most once a second per name and a few
  // times in all.
  void follow_up(Clock::time_point now) {
    for (auto& [key, instance] : instances_) {
      if (instance.reported || instance.follow_ups >= max_follow_ups || now - instance.asked < follow_up_every)
        continue;
      if (!instance.srv) send({instance.name, dns::Type::srv});
      if (!instance.txt) send({instance.name, dns::Type::txt});
      if (instance.srv) {
        auto& host = hosts_[key_of(instance.srv->target)];
        if (host.addresses.empty() && host.follow_ups < max_follow_ups && now - host.asked >= follow_up_every) {
          send({instance.srv->target, dns::Type::a});
          host.asked = now;
          ++host.follow_ups;
        }
      }
      instance.asked = now;
      ++instance.follow_ups;
    }
  }

  bool has_address(const Instance& instance) const {
    if (!instance.srv) return false;
    const auto host = hosts_.find(key_of(instance.srv->target));
    return host != hosts_.end() && !host->second.addresses.empty();
  }

  // Room for one more instance: a free place, or the place of the longest followed one that
  // still has no address after `address_wait`, so that names without an address cannot
  // keep out the ones that have one.
  bool make_room(Clock::time_point now) {
    if (instances_.size() < max_services) return true;
    auto oldest = instances_.end();
    for (auto it = instances_.begin(); it != instances_.end(); ++it) {
      const Instance& i = it->second;
      if (i.reported || now - i.seen < address_wait || has_address(i)) continue;
      if (oldest == instances_.end() || i.seen < oldest->second.seen) oldest = it;
    }
    if (oldest == instances_.end()) return false;
    instances_.erase(oldest);
    return true;
  }

  void read(const udp::Datagram& datagram) {
    if (datagram.source_port != group.port) return;
    const auto message = dns::decode(datagram.bytes);
    if (!message || !message->is_response() || (message->flags & 0x000F) != 0) return;
    // Answers to a one-shot query carry its id (RFC 6762 §6.7); an unsolicited packet is
    // ignored. On the group's port answers come to the group, where the id is always zero.
    if (!on_group_port_ && !query_ids_.contains(message->id)) return;
    const auto now = Clock::now();
    for (const auto& r : message->records) {
      if (!r.ptr || r.klass != dns::class_in) continue;
      for (const auto& type : types_) {
        if (!dns::same_name(r.name, type)) continue;
        if (!instances_.contains(key_of(*r.ptr)) && !make_room(now)) continue;
        auto [it, added] = instances_.try_emplace(key_of(*r.ptr));
        if (added) {
          it->second.name = *r.ptr;
          it->second.type = dns::name_text(type);
          it->second.seen = now;
          if (const auto early = early_.find(it->first); early != early_.end()) {
            it->second.srv = early->second.srv;
            it->second.txt = early->second.txt;
            early_.erase(early);
          }
        }
      }
    }
    for (const auto& r : message->records) {
      if (r.klass != dns::class_in) continue;
      if (!r.srv && !r.txt) continue;
      const std::string key = key_of(r.name);
      Records* records = nullptr;
      if (const auto it = instances_.find(key); it != instances_.end()) {
        records = &it->second;
      } else if (of_browsed_type(r.name) && (early_.size() < max_services || early_.contains(key))) {
        records = &early_[key];
      }
      if (!records) continue;
      if (r.srv) records->srv = *r.srv;
      if (r.txt) records->txt = *r.txt;
    }
    for (const auto& r : message->records) {
      if (!r.a || r.klass != dns::class_in || !wanted_host(r.name)) continue;
      if (!udp::allowed_device_address(*r.a, datagram.source)) continue;
      auto [it, added] = hosts_.try_emplace(key_of(r.name));
      if (added && hosts_.size() > max_hosts) {
        hosts_.erase(it);
        continue;
      }
      const std::string address = udp::dotted(*r.a);
      auto& list = it->second.addresses;
      if (list.size() < max_addresses && std::find(list.begin(), list.end(), address) == list.end())
        list.push_back(address);
    }
  }

  bool of_browsed_type(const dns::Name& name) const {
    for (const auto& type : types_)
      if (name.size() > type.size() &&
          dns::same_name(dns::Name(name.end() - static_cast<std::ptrdiff_t>(type.size()), name.end()), type))
        return true;
    return false;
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

  std::unique_ptr<udp::MulticastSocket> socket_;
  const bool on_group_port_;
  const std::vector<dns::Name> types_;
  // Touched only by the browser's thread.
  std::map<std::string, Instance> instances_;
  std::map<std::string, Host> hosts_;
  // The SRV and TXT records of instances not (yet) followed: one packet of a long answer may
  // bring them before another brings the pointer to the instance.
  std::map<std::string, Records> early_;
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
  // A multicast querier on port 5353 gets whole answers; where the port cannot be shared,
  // a one-shot querier from a port of its own gets answers cut to 512 bytes.
  if (auto shared = udp::MulticastSocket::open(group, udp::MulticastSocket::Port::shared_group))
    return std::make_unique<SocketBrowser>(std::move(*shared), true, std::move(names));
  auto own = udp::MulticastSocket::open(group, udp::MulticastSocket::Port::own);
  if (!own) return std::unexpected(own.error());
  return std::make_unique<SocketBrowser>(std::move(*own), false, std::move(names));
}

}  // namespace quorix::platform::mdns
