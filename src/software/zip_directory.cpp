/*
 * Reads a ZIP archive's central directory straight from the file to total the uncompressed sizes
 * its entries declare, and reads a file's leading bytes. Reader wraps one binary stream and
 * refuses any read that would run past the size measured when it opened. find_end_record scans the
 * file's tail for the end record, find_directory takes the directory's offset, size and entry
 * count from it or from the ZIP64 record it points to, and zip_unpacked_size then walks the
 * entries in order from that offset. Each step returns nullopt at the first inconsistency, so a
 * damaged directory gives no total rather than a partial one.
 */
#include "software/zip_directory.hpp"

#include <array>
#include <fstream>
#include <limits>
#include <vector>

namespace quorix::software {

namespace {

// Record signatures and fixed sizes of the ZIP format (APPNOTE 4.3).
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t entry_signature = 0x02014b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t entry_size = 46;
constexpr std::size_t max_comment = 0xFFFF;
constexpr std::uint16_t zip64_extra_id = 0x0001;
// A 32-bit size field holding this value means the real size sits in the entry's ZIP64 extra
// field.
constexpr std::uint32_t in_zip64_extra = 0xFFFFFFFF;

// Assembles `bytes` bytes, lowest address least significant, by shifting in from the last byte
// down: the bytes {0x34, 0x12} give 0x1234.
std::uint64_t little_endian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

class Reader {
 public:
  // When the file cannot be opened, or is empty, size_ stays 0, so every later read_at and seek
  // beyond offset 0 fails.
  explicit Reader(const std::filesystem::path& file) : in_(file, std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    const auto end = in_.tellg();
    if (end > 0) size_ = static_cast<std::uint64_t>(end);
  }
  std::uint64_t size() const { return size_; }

  bool seek(std::uint64_t offset) {
    if (offset > size_) return false;
    return static_cast<bool>(in_.seekg(static_cast<std::streamoff>(offset)));
  }
  // The remaining room is computed as size_ minus the clamped offset, so an offset past the end
  // gives room 0 instead of wrapping around; n must fit in it before any seek happens.
  bool read_at(std::uint64_t offset, unsigned char* out, std::size_t n) {
    return n <= size_ - std::min(offset, size_) && seek(offset) && read(out, n);
  }
  bool read(unsigned char* out, std::size_t n) {
    return static_cast<bool>(in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
  }
  // Skips n bytes and fails when the stream ends first, since ignore alone stops quietly at end of
  // file.
  bool pass_over(std::size_t n) {
    return static_cast<bool>(in_.ignore(static_cast<std::streamsize>(n))) &&
           in_.gcount() == static_cast<std::streamsize>(n);
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// The end record is the last one whose signature and comment fit the tail of the file.
std::optional<std::uint64_t> find_end_record(Reader& r) {
  // The end record is 22 bytes and may be followed by a comment of up to 0xFFFF bytes, so only
  // that much of the tail is read; a file shorter than 22 bytes cannot hold one.
  const std::uint64_t tail = std::min<std::uint64_t>(r.size(), end_size + max_comment);
  if (tail < end_size) return std::nullopt;
  std::vector<unsigned char> bytes(tail);
  const std::uint64_t start = r.size() - tail;
  if (!r.read_at(start, bytes.data(), bytes.size())) return std::nullopt;
  // Scans backward from the last position where a whole record fits: for a 30-byte file, pos
  // starts at 8; a signature there with a comment length of 0 ends exactly at byte 30 and is
  // taken.
  for (std::uint64_t pos = tail - end_size + 1; pos-- > 0;) {
    if (little_endian(&bytes[pos], 4) == end_signature && pos + end_size + little_endian(&bytes[pos + 20], 2) <= tail)
      return start + pos;
  }
  return std::nullopt;
}

// The ZIP64 locator sits just before the end record and holds, at byte 8, the offset of the ZIP64
// end record, whose count, size and offset fields are 64-bit.
std::optional<Directory> read_zip64_directory(Reader& r, std::uint64_t end_record) {
  std::array<unsigned char, zip64_locator_size> locator{};
  if (end_record < zip64_locator_size || !r.read_at(end_record - zip64_locator_size, locator.data(), locator.size()) ||
      little_endian(locator.data(), 4) != zip64_locator_signature)
    return std::nullopt;
  std::array<unsigned char, zip64_end_size> end{};
  if (!r.read_at(little_endian(&locator[8], 8), end.data(), end.size()) ||
      little_endian(end.data(), 4) != zip64_end_signature)
    return std::nullopt;
  return Directory{little_endian(&end[48], 8), little_endian(&end[40], 8), little_endian(&end[32], 8)};
}

std::optional<Directory> find_directory(Reader& r) {
  const auto end_record = find_end_record(r);
  if (!end_record) return std::nullopt;
  std::array<unsigned char, end_size> end{};
  if (!r.read_at(*end_record, end.data(), end.size())) return std::nullopt;
  // Offset, size and entry count come from the end record's 4-, 4- and 2-byte fields at bytes 16,
  // 12 and 10.
  Directory d{little_endian(&end[16], 4), little_endian(&end[12], 4), little_endian(&end[10], 2)};
  // Any field at its all-ones maximum makes the ZIP64 record required; without one the archive is
  // refused.
  if (d.entries == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF) {
    auto zip64 = read_zip64_directory(r, *end_record);
    if (!zip64) return std::nullopt;
    d = *zip64;
  }
  // The directory must lie wholly before the end record, and each entry takes at least 46 bytes,
  // so a directory of 92 bytes may claim at most 2 entries; this bounds the loop in
  // zip_unpacked_size.
  if (d.offset > *end_record || d.size > *end_record - d.offset || d.entries > d.size / entry_size) return std::nullopt;
  return d;
}

// The 8-byte uncompressed size that leads the ZIP64 extra field when the entry's own field is full.
std::optional<std::uint64_t> zip64_size(const std::vector<unsigned char>& extra) {
  // Extra fields are a chain of blocks, each a 2-byte id and 2-byte length followed by that many
  // bytes; a block whose length runs past the buffer ends the search with nullopt.
  for (std::size_t pos = 0; pos + 4 <= extra.size();) {
    const auto id = little_endian(&extra[pos], 2);
    const auto length = static_cast<std::size_t>(little_endian(&extra[pos + 2], 2));
    if (pos + 4 + length > extra.size()) return std::nullopt;
    if (id == zip64_extra_id) {
      if (length < 8) return std::nullopt;
      return little_endian(&extra[pos + 4], 8);
    }
    pos += 4 + length;
  }
  return std::nullopt;
}

}  // namespace

bool is_zip_file(const std::filesystem::path& file) {
  const std::string head = file_head(file, 4);
  return head == std::string("PK\x03\x04", 4);
}

std::string file_head(const std::filesystem::path& file, std::size_t max_bytes) {
  std::ifstream in(file, std::ios::binary);
  std::string head(max_bytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(max_bytes));
  // gcount gives how many bytes the read got, so a short or unreadable file yields a shorter or
  // empty string.
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

std::optional<std::uint64_t> zip_unpacked_size(const std::filesystem::path& archive) {
  Reader r(archive);
  const auto directory = find_directory(r);
  if (!directory) return std::nullopt;

  // consumed counts the directory bytes the entries take, checked against the declared directory
  // size after each entry.
  std::uint64_t total = 0, consumed = 0;
  std::array<unsigned char, entry_size> entry{};
  std::vector<unsigned char> extra;
  if (!r.seek(directory->offset)) return std::nullopt;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    if (!r.read(entry.data(), entry.size()) || little_endian(entry.data(), 4) != entry_signature) return std::nullopt;
    // The 4-byte uncompressed size sits at byte 24 of the 46-byte entry header; the name, extra
    // and comment lengths follow at 28, 30 and 32.
    std::uint64_t size = little_endian(&entry[24], 4);
    const auto name = static_cast<std::size_t>(little_endian(&entry[28], 2));
    const auto extra_size = static_cast<std::size_t>(little_endian(&entry[30], 2));
    const auto comment = static_cast<std::size_t>(little_endian(&entry[32], 2));
    consumed += entry_size + name + extra_size + comment;
    if (consumed > directory->size) return std::nullopt;
    extra.resize(extra_size);
    // Only the extra field is kept; name and comment are skipped, so the buffer never grows beyond
    // 0xFFFF bytes per entry.
    if (!r.pass_over(name) || !r.read(extra.data(), extra.size()) || !r.pass_over(comment)) return std::nullopt;
    // Only a size field at its maximum is looked up in the extra field; any other value is taken
    // as it stands.
    if (size == in_zip64_extra) {
      const auto wide = zip64_size(extra);
      if (!wide) return std::nullopt;
      size = *wide;
    }
    // The sum saturates instead of wrapping: a total of max minus 5 plus an entry of 10 gives max,
    // so an overflowing archive still fails every room check.
    total = size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                     : total + size;
  }
  return total;
}

}  // namespace quorix::software
