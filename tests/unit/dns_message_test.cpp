#include <gtest/gtest.h>

#include <string>

#include "platform/dns_message.hpp"

namespace dns = quorix::platform::dns;

namespace {

std::string u16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string u32(unsigned v) { return u16(v >> 16) + u16(v & 0xFFFF); }
std::string label(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
std::string pointer(unsigned offset) { return u16(0xC000 | offset); }
std::string header(unsigned id, unsigned flags, unsigned qd, unsigned an, unsigned ns = 0, unsigned ar = 0) {
  return u16(id) + u16(flags) + u16(qd) + u16(an) + u16(ns) + u16(ar);
}
// A record's fixed part after its name: type, class IN with the cache-flush bit, TTL, data length.
std::string fixed(unsigned type, std::size_t length) {
  return u16(type) + u16(0x8001) + u32(120) + u16(unsigned(length));
}

// A response as a camera sends it: PTR for the type, then SRV, TXT and A of the instance,
// names compressed against earlier ones.
std::string camera_response() {
  std::string p = header(0x1234, 0x8400, 0, 4);
  const std::size_t type_at = p.size();  // 12
  p += label("_http") + label("_tcp") + label("local") + std::string(1, '\0');
  const std::string instance = label("Canon EOS R6") + pointer(unsigned(type_at));
  const std::string ptr_data = instance;
  p += fixed(12, 0).substr(0, 8);
  p += u16(unsigned(ptr_data.size()));
  const std::size_t instance_at = p.size();
  p += ptr_data;
  p += pointer(unsigned(instance_at));
  const std::string host = label("eos-r6") + pointer(unsigned(type_at + 11));  // "local"
  p += fixed(33, 6 + host.size()) + u16(0) + u16(0) + u16(8080);
  const std::size_t host_at = p.size();
  p += host;
  const std::string txt = label("md=Canon EOS R6") + label("txtvers=1") + label("");
  p += pointer(unsigned(instance_at)) + fixed(16, txt.size()) + txt;
  p += pointer(unsigned(host_at)) + fixed(1, 4) + std::string("\xC0\xA8\x01\x17", 4);
  return p;
}

TEST(DnsMessage, ReadsACameraAnswerWithCompressedNames) {
  const auto m = dns::decode(camera_response());
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->is_response());
  EXPECT_EQ(m->id, 0x1234);
  ASSERT_EQ(m->records.size(), 4u);

  const auto& ptr = m->records[0];
  EXPECT_EQ(dns::name_text(ptr.name), "_http._tcp.local");
  ASSERT_TRUE(ptr.ptr);
  EXPECT_EQ(dns::name_text(*ptr.ptr), "Canon EOS R6._http._tcp.local");

  const auto& srv = m->records[1];
  EXPECT_EQ(srv.klass, dns::class_in) << "the cache-flush bit is not part of the class";
  ASSERT_TRUE(srv.srv);
  EXPECT_EQ(srv.srv->port, 8080);
  EXPECT_EQ(dns::name_text(srv.srv->target), "eos-r6.local");

  ASSERT_TRUE(m->records[2].txt);
  EXPECT_EQ(*m->records[2].txt, (std::vector<std::string>{"md=Canon EOS R6", "txtvers=1"}));
  ASSERT_TRUE(m->records[3].a);
  EXPECT_EQ(*m->records[3].a, (std::array<std::uint8_t, 4>{192, 168, 1, 23}));
  EXPECT_EQ(dns::name_text(m->records[3].name), "eos-r6.local");
}

TEST(DnsMessage, QueriesReadBackAsAsked) {
  const std::vector<dns::Question> asked = {{*dns::parse_name("_http._tcp.local."), dns::Type::ptr, true},
                                            {*dns::parse_name("My\\.Cam._canon-bjnp._tcp.local"), dns::Type::txt}};
  const auto packet = dns::encode_query(7, asked);
  ASSERT_TRUE(packet);
  const auto m = dns::decode(*packet);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->is_response());
  ASSERT_EQ(m->questions.size(), 2u);
  EXPECT_EQ(dns::name_text(m->questions[0].name), "_http._tcp.local");
  EXPECT_EQ(m->questions[0].type, dns::Type::ptr);
  EXPECT_TRUE(m->questions[0].unicast_response);
  EXPECT_EQ(m->questions[1].name.front(), "My.Cam") << "an escaped dot stays inside its label";
  EXPECT_EQ(dns::name_text(m->questions[1].name), "My\\.Cam._canon-bjnp._tcp.local");
  EXPECT_FALSE(m->questions[1].unicast_response);
}

TEST(DnsMessage, NamesThatCannotGoOnTheWireAreRefused) {
  const std::string four_labels =
      std::string(60, 'a') + "." + std::string(60, 'b') + "." + std::string(60, 'c') + "." + std::string(60, 'd');
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"_http._tcp.local", true},
      {"_http._tcp.local.", true},
      {"a..local", false},
      {".local", false},
      {"trailing\\", false},
      {std::string(63, 'x') + ".local", true},
      {std::string(64, 'x') + ".local", false},
      {std::string(4 * 64, 'x'), false},
      // Four labels of 60 bytes take 245 bytes on the wire: a fifth of 9 bytes fills 255 exactly.
      {four_labels + "." + std::string(9, 'e'), true},
      {four_labels + "." + std::string(10, 'e'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(dns::parse_name(c.text).has_value(), c.valid) << c.text;
  EXPECT_FALSE(dns::encode_query(1, {{{std::string(64, 'x')}, dns::Type::ptr}}));
  EXPECT_TRUE(dns::same_name(*dns::parse_name("Canon._HTTP._tcp.LOCAL"), *dns::parse_name("canon._http._tcp.local")));
}

TEST(DnsMessage, HostilePacketsAreRefusedWhole) {
  const std::string root_question = std::string(1, '\0') + u16(12) + u16(1);
  const std::string long_label_run = [] {
    std::string names;
    for (int i = 0; i < 5; ++i) names += label(std::string(60, 'a'));
    return names + std::string(1, '\0');
  }();
  // Names chained by pointers, each adding 61 bytes to the one before: the fifth is too long.
  const std::string pointer_chain = [] {
    std::string p = header(1, 0x8400, 5, 0);
    std::size_t previous = 0;
    for (int i = 0; i < 5; ++i) {
      const std::size_t at = p.size();
      p += label(std::string(60, 'a')) + (i == 0 ? std::string(1, '\0') : pointer(unsigned(previous))) + u16(12) +
           u16(1);
      previous = at;
    }
    return p;
  }();
  const struct {
    const char* fault;
    std::string packet;
  } cases[] = {
      {"shorter than a header", std::string(11, '\0')},
      {"question count past the end", header(1, 0, 1, 0)},
      {"answer count past the end", header(1, 0x8400, 0, 1)},
      {"more records than allowed", header(1, 0x8400, 0, 0xFFFF)},
      {"pointer to itself", header(1, 0, 1, 0) + pointer(12) + u16(12) + u16(1)},
      {"pointer forward", header(1, 0, 1, 0) + pointer(20) + u16(12) + u16(1) + label("x") + std::string(1, '\0')},
      {"label then pointer back to it", header(1, 0, 1, 0) + label("a") + pointer(12) + u16(12) + u16(1)},
      {"pointer cut in half", header(1, 0, 1, 0) + std::string(1, '\xC0')},
      {"label past the end", header(1, 0, 1, 0) + std::string(1, '\x20') + "short"},
      {"reserved label type",
       header(1, 0, 1, 0) + std::string(1, '\x41') + "x" + std::string(1, '\0') + u16(12) + u16(1)},
      {"name of five 60-byte labels", header(1, 0, 1, 0) + long_label_run + u16(12) + u16(1)},
      {"name too long through pointers", pointer_chain},
      {"data length past the end", header(1, 0x8400, 0, 1) + root_question + u32(0) + u16(50) + "abc"},
      {"address of three bytes", header(1, 0x8400, 0, 1) + std::string(1, '\0') + fixed(1, 3) + "abc"},
      {"text string past its record", header(1, 0x8400, 0, 1) + std::string(1, '\0') + fixed(16, 3) + "\x05" + "ab"},
      {"service target past its record", header(1, 0x8400, 0, 1) + std::string(1, '\0') + fixed(33, 8) + u16(0) +
                                             u16(0) + u16(80) + label("host") + std::string(1, '\0')},
      {"pointer target outside the name's packet", header(1, 0, 1, 0) + pointer(0x3FFF) + u16(12) + u16(1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(dns::decode(c.packet)) << c.fault;
  // The same shapes within their bounds are read: the faults above are what is refused.
  EXPECT_TRUE(dns::decode(header(1, 0, 1, 0) + label("x") + std::string(1, '\0') + u16(12) + u16(1)));
  EXPECT_TRUE(dns::decode(header(1, 0x8400, 0, 1) + std::string(1, '\0') + fixed(1, 4) + "abcd"));
}

}  // namespace
