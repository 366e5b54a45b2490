/*
 * Encodes DNS queries and decodes DNS messages, with names held as lists of labels. Reader walks a
 * packet with a bounds check on each read, and every read reports failure instead of passing the
 * end. decode reads the header counts, then the questions, then the records. For each record,
 * read_data decodes PTR, SRV, A or TXT data and always keeps the raw data bytes. parse_name and
 * name_text convert between backslash-escaped dotted text and labels, and same_name compares ASCII
 * letters without regard to case.
 */
#include "platform/dns_message.hpp"

namespace quorix::platform::dns {

namespace {

constexpr std::size_t header_bytes = 12;
constexpr std::uint8_t pointer_tag = 0xC0;
// Top bit of a class field: unicast-response in a question, cache-flush in a record.
constexpr std::uint16_t cache_flush_bit = 0x8000;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wire size of a name: each label with its length byte, then the root's zero byte.
std::size_t wire_size(const Name& name) {
  // Starts at 1 for the root's zero byte: ["a", "local"] gives 1 + 2 + 6 = 9.
  std::size_t size = 1;
  for (const auto& label : name) size += 1 + label.size();
  return size;
}

bool fits_wire(const Name& name) {
  for (const auto& label : name)
    if (label.empty() || label.size() > max_label_bytes) return false;
  return wire_size(name) <= max_name_bytes;
}

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

void put_name(std::string& out, const Name& name) {
  for (const auto& label : name) {
    out.push_back(static_cast<char>(label.size()));
    out += label;
  }
  out.push_back('\0');
}

class Reader {
 public:
  explicit Reader(std::string_view packet) : p_(packet) {}

  bool u8(std::uint8_t& v) {
    if (at_ + 1 > p_.size()) return false;
    v = static_cast<std::uint8_t>(p_[at_++]);
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint8_t hi = 0, lo = 0;
    if (!u8(hi) || !u8(lo)) return false;
    v = static_cast<std::uint16_t>((hi << 8) | lo);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint16_t hi = 0, lo = 0;
    if (!u16(hi) || !u16(lo)) return false;
    v = (static_cast<std::uint32_t>(hi) << 16) | lo;
    return true;
  }
  bool bytes(std::size_t n, std::string& out) {
    // Written as a subtraction so that at_ + n cannot overflow; at_ never exceeds the packet size.
    if (n > p_.size() - at_) return false;
    out.assign(p_.substr(at_, n));
    at_ += n;
    return true;
  }

  // A name at the current position. Each compression pointer must point below every
  // byte of the name read so far, so the jumps go strictly backwards and always end.
  bool name(Name& out) {
    out.clear();
    std::size_t pos = at_;
    std::size_t lowest = at_;
    std::size_t wire = 1;
    bool jumped = false;
    for (;;) {
      if (pos >= p_.size()) return false;
      const auto length = static_cast<std::uint8_t>(p_[pos]);
      if ((length & pointer_tag) == pointer_tag) {
        if (pos + 2 > p_.size()) return false;
        const std::size_t target =
            (static_cast<std::size_t>(length & 0x3F) << 8) | static_cast<std::uint8_t>(p_[pos + 1]);
        // Only the first pointer moves the read position, to just after that pointer; later jumps
        // leave it in place.
        if (!jumped) at_ = pos + 2;
        // With a name at 40 pointing to 12, a pointer found at 12 to 30 is refused because 30 is
        // not below 12.
        if (target >= lowest) return false;
        jumped = true;
        pos = lowest = target;
        continue;
      }
      if ((length & pointer_tag) != 0) return false;  // the reserved label types
      if (length == 0) {
        if (!jumped) at_ = pos + 1;
        return true;
      }
      if (pos + 1 + length > p_.size()) return false;
      wire += 1 + length;
      // Counts only the labels read, wherever they are, so a chain of pointers cannot build an
      // overlong name.
      if (wire > max_name_bytes) return false;
      out.emplace_back(p_.substr(pos + 1, length));
      pos += 1 + length;
    }
  }

  std::size_t at() const { return at_; }
  void seek(std::size_t at) { at_ = at; }
  std::size_t size() const { return p_.size(); }

 private:
  std::string_view p_;
  std::size_t at_ = 0;
};

bool read_txt(std::string_view data, std::vector<std::string>& out) {
  std::size_t at = 0;
  while (at < data.size()) {
    const auto length = static_cast<std::uint8_t>(data[at]);
    if (at + 1 + length > data.size()) return false;
    // Empty strings are skipped, so an empty TXT entry adds nothing.
    if (length > 0) out.emplace_back(data.substr(at + 1, length));
    at += 1 + length;
  }
  return true;
}

// Reads the typed data of a record whose raw bytes span [start, end) of the packet.
bool read_data(Reader& r, std::size_t end, Record& record) {
  const std::size_t start = r.at();
  switch (static_cast<Type>(record.type)) {
    case Type::ptr: {
      Name target;
      if (!r.name(target)) return false;
      record.ptr = std::move(target);
      break;
    }
    case Type::srv: {
      Srv srv;
      if (!r.u16(srv.priority) || !r.u16(srv.weight) || !r.u16(srv.port) || !r.name(srv.target)) return false;
      record.srv = std::move(srv);
      break;
    }
    case Type::a: {
      // An A record's data must be exactly four bytes.
      if (end - start != 4) return false;
      std::array<std::uint8_t, 4> address{};
      for (auto& b : address)
        if (!r.u8(b)) return false;
      record.a = address;
      break;
    }
    default: break;
  }
  // The typed reading must not run past the record's declared end.
  if (r.at() > end) return false;
  // Rewinds to copy the raw data; the copy then leaves the reader exactly at the record's end.
  r.seek(start);
  if (!r.bytes(end - start, record.raw)) return false;
  if (record.type == static_cast<std::uint16_t>(Type::txt)) {
    std::vector<std::string> strings;
    if (!read_txt(record.raw, strings)) return false;
    record.txt = std::move(strings);
  }
  return true;
}

}  // namespace

// A backslash takes the next character literally, so "a\.b.local" gives the labels "a.b" and
// "local". A trailing dot is accepted, while a leading or doubled dot is refused.
std::optional<Name> parse_name(std::string_view text) {
  Name name;
  std::string label;
  bool escaped = false;
  for (char c : text) {
    if (escaped) {
      label.push_back(c);
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '.') {
      if (label.empty()) return std::nullopt;
      name.push_back(std::move(label));
      label.clear();
    } else {
      label.push_back(c);
    }
  }
  // A backslash left with nothing after it is refused.
  if (escaped) return std::nullopt;
  if (!label.empty()) name.push_back(std::move(label));
  if (name.empty() || !fits_wire(name)) return std::nullopt;
  return name;
}

std::string name_text(const Name& name) {
  std::string out;
  for (const auto& label : name) {
    if (!out.empty()) out.push_back('.');
    for (char c : label) {
      // Escapes dots and backslashes so that parse_name reads the text back as the same labels.
      if (c == '.' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

bool same_name(const Name& a, const Name& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (std::size_t j = 0; j < a[i].size(); ++j)
      if (lower(a[i][j]) != lower(b[i][j])) return false;
  }
  return true;
}

std::optional<std::string> encode_query(std::uint16_t id, const std::vector<Question>& questions) {
  // No questions, or more than the 16-bit count can hold, gives nothing.
  if (questions.empty() || questions.size() > 0xFFFF) return std::nullopt;
  std::string out;
  put16(out, id);
  put16(out, 0);  // a standard query; the flags of a multicast query are zero
  put16(out, static_cast<std::uint16_t>(questions.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  for (const auto& q : questions) {
    if (q.name.empty() || !fits_wire(q.name)) return std::nullopt;
    put_name(out, q.name);
    put16(out, static_cast<std::uint16_t>(q.type));
    // Sets the unicast-response bit when the question asks for a direct answer.
    put16(out, static_cast<std::uint16_t>(class_in | (q.unicast_response ? cache_flush_bit : 0)));
  }
  return out;
}

std::optional<Message> decode(std::string_view packet) {
  if (packet.size() < header_bytes) return std::nullopt;
  Reader r(packet);
  Message m;
  std::uint16_t questions = 0, answers = 0, authority = 0, additional = 0;
  if (!r.u16(m.id) || !r.u16(m.flags) || !r.u16(questions) || !r.u16(answers) || !r.u16(authority) ||
      !r.u16(additional))
    return std::nullopt;
  // Summed in size_t so that three 16-bit counts cannot wrap; the cap is checked before any
  // reading loop starts.
  const std::size_t records = std::size_t{answers} + authority + additional;
  if (questions + records > max_records) return std::nullopt;

  for (std::uint16_t i = 0; i < questions; ++i) {
    Question q;
    std::uint16_t type = 0, klass = 0;
    if (!r.name(q.name) || !r.u16(type) || !r.u16(klass)) return std::nullopt;
    q.type = static_cast<Type>(type);
    q.unicast_response = (klass & cache_flush_bit) != 0;
    m.questions.push_back(std::move(q));
  }
  for (std::size_t i = 0; i < records; ++i) {
    Record record;
    std::uint16_t klass = 0, length = 0;
    if (!r.name(record.name) || !r.u16(record.type) || !r.u16(klass) || !r.u32(record.ttl) || !r.u16(length))
      return std::nullopt;
    // The cache-flush bit is dropped from the stored class.
    record.klass = static_cast<std::uint16_t>(klass & ~cache_flush_bit);
    // The data length must fit in the bytes left in the packet.
    if (length > r.size() - r.at()) return std::nullopt;
    const std::size_t end = r.at() + length;
    if (!read_data(r, end, record)) return std::nullopt;
    m.records.push_back(std::move(record));
  }
  return m;
}

}  // namespace quorix::platform::dns
