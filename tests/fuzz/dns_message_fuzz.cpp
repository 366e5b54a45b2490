// libFuzzer target: any packet is decoded without reading outside it, and what decodes
// keeps to the limits the decoder promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dns_message.hpp"

namespace dns = quorix::platform::dns;

namespace {

void check_name(const dns::Name& name) {
  std::size_t wire = 1;
  for (const auto& label : name) {
    if (label.empty() || label.size() > dns::max_label_bytes) std::abort();
    wire += 1 + label.size();
  }
  if (wire > dns::max_name_bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const auto message = dns::decode(packet);
  if (!message) return 0;
  if (message->questions.size() + message->records.size() > dns::max_records) std::abort();
  for (const auto& q : message->questions) check_name(q.name);
  for (const auto& r : message->records) {
    check_name(r.name);
    if (r.raw.size() > size) std::abort();
    if (r.ptr) check_name(*r.ptr);
    if (r.srv) check_name(r.srv->target);
    // A name read from the wire goes back on it unchanged.
    const auto text = dns::name_text(r.name);
    if (!r.name.empty()) {
      const auto again = dns::parse_name(text);
      if (!again || !dns::same_name(*again, r.name)) std::abort();
    }
  }
  return 0;
}
