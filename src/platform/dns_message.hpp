#pragma once
// The DNS message format (RFC 1035, with the multicast rules of RFC 6762): enough to ask
// for services and to read the answers of the devices on the local network.
//
// Every packet comes from the network and is treated as hostile. The decoder reads only
// inside the packet, follows a compression pointer only backwards (so a chain of pointers
// always ends), refuses names longer than a DNS name can be, and bounds how many records
// it keeps. It returns nothing rather than part of a broken packet.
//
// Plain C++ without std::expected, so that the fuzzing build (clang) compiles it too.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::platform::dns {

// A name as its labels ("Canon EOS R6", "_http", "_tcp", "local"); labels may hold any byte.
using Name = std::vector<std::string>;

enum class Type : std::uint16_t { a = 1, ptr = 12, txt = 16, aaaa = 28, srv = 33, any = 255 };
inline constexpr std::uint16_t class_in = 1;

// A name longer than this on the wire (labels with their length bytes, and the root) is refused.
inline constexpr std::size_t max_name_bytes = 255;
inline constexpr std::size_t max_label_bytes = 63;
// More records than this in one packet: the packet is refused.
inline constexpr std::size_t max_records = 512;

struct Question {
  Name name;
  Type type;
  bool unicast_response = false;  // the QU bit of RFC 6762
};

struct Srv {
  std::uint16_t priority = 0;
  std::uint16_t weight = 0;
  std::uint16_t port = 0;
  Name target;
};

struct Record {
  Name name;
  std::uint16_t type = 0;
  std::uint16_t klass = 0;  // without the cache-flush bit
  std::uint32_t ttl = 0;
  // Set for PTR, SRV, TXT and A records; the other types keep their data in `raw`.
  std::optional<Name> ptr;
  std::optional<Srv> srv;
  std::optional<std::vector<std::string>> txt;
  std::optional<std::array<std::uint8_t, 4>> a;
  std::string raw;
};

struct Message {
  std::uint16_t id = 0;
  std::uint16_t flags = 0;
  std::vector<Question> questions;
  std::vector<Record> records;  // answers, authority and additional records, in packet order
  bool is_response() const { return (flags & 0x8000) != 0; }
};

// Splits "_http._tcp.local" into labels; a label may carry "\." and "\\" (RFC 6763 §4.3).
// Nothing for an empty label or a name too long for the wire.
std::optional<Name> parse_name(std::string_view text);
// The text form, escaping "." and "\" inside labels; lower-case comparison is the caller's.
std::string name_text(const Name& name);
// Names compare without regard to ASCII case.
bool same_name(const Name& a, const Name& b);

// A query with the given questions; nothing when a name cannot be put on the wire.
std::optional<std::string> encode_query(std::uint16_t id, const std::vector<Question>& questions);

// Nothing for any packet that is not a well-formed DNS message within the limits above.
std::optional<Message> decode(std::string_view packet);

}  // namespace quorix::platform::dns
