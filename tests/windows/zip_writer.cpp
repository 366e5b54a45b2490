/*
 * Writes a ZIP archive in memory from a list of entries. Each entry's local header, name and data
 * go into the body. Its directory record builds up separately and carries the body offset of that
 * header. The directory follows the body and is closed by an end record that points back at it,
 * with every field a 16- or 32-bit little-endian value and no extra fields.
 */
#include "zip_writer.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quorix::test {

namespace {

// Bit 11 of the general purpose flags marks names as UTF-8.
constexpr std::uint16_t utf8_names = 1 << 11;

// Writes little-endian, low byte first; only the low 16 bits of v are written.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Writes the low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Raw deflate, as ZIP stores it: no zlib header or trailer.
std::string deflated(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound leaves room for the whole output, so one Z_FINISH call must end the stream; any
  // other status throws.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

std::string zip_archive(const std::vector<ZipEntry>& entries) {
  std::string body, directory;
  for (const auto& e : entries) {
    const bool folder = e.name.ends_with('/');
    // Folders are always stored with method 0, whatever deflate says.
    const bool deflate = e.deflate && !folder;
    const std::string packed = deflate ? deflated(e.content) : e.content;
    // The CRC covers the uncompressed content, starting from 0.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
    // A claimed size replaces only the uncompressed size, in both headers, while the compressed
    // size stays true.
    const std::uint32_t size = e.claimed_size.value_or(static_cast<std::uint32_t>(e.content.size()));
    const auto offset = static_cast<std::uint32_t>(body.size());
    // These are the fields shared by the local header and the directory record: version needed,
    // flags, method, time, CRC, both sizes, name length and a zero extra length.
    const auto common = [&](std::string& out) {
      put16(out, 20);
      put16(out, utf8_names);
      put16(out, deflate ? 8 : 0);
      put32(out, 0);  // DOS time and date: 1980
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(packed.size()));
      put32(out, size);
      put16(out, static_cast<std::uint32_t>(e.name.size()));
      put16(out, 0);
    };
    put32(body, 0x04034b50);
    common(body);
    body += e.name;
    body += packed;

    put32(directory, 0x02014b50);
    // The directory record adds a version made by before the shared fields.
    put16(directory, 20);
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    // 0x10 in the external attributes marks a folder.
    put32(directory, folder ? 0x10 : 0);
    put32(directory, offset);
    directory += e.name;
  }
  std::string out = body + directory;
  put32(out, 0x06054b50);
  // Both disk numbers are 0, followed by the entry count for this disk and the count in all.
  put32(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  // The directory starts where the body ends.
  put32(out, static_cast<std::uint32_t>(body.size()));
  put16(out, 0);
  return out;
}

}  // namespace quorix::test
