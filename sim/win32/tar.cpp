// Stand-in for Windows' own tar (bsdtar), which Wine lacks: the launcher's calls
// `tar -xf ARCHIVE -C FOLDER` and `tar -x --no-same-owner --no-same-permissions -f ARCHIVE
// -C FOLDER` on ZIP archives whose entries are stored or deflated (games), and on gzipped
// ustar archives of plain files and folders (update packages). Names are UTF-8.
//
// Like bsdtar by default it refuses absolute names, drive letters and ".." components;
// unlike bsdtar, which skips such an entry and unpacks the rest, it refuses the whole
// archive before writing anything. It also refuses names with ":" (an NTFS stream), device
// names, symbolic links, encryption, ZIP64 and an entry that inflates to more or fewer
// bytes than it declares or fails its CRC. It never descends through a reparse point.
// Errors: a line on stderr, exit code 1.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console.hpp"

namespace {

using namespace quorix::sim;

// Every refusal below throws this; main catches it, prints "tar: " and its text, and returns 1.
struct Failure {
  std::string text;
};

// Converts UTF-8 to UTF-16 in two passes: the first, with MB_ERR_INVALID_CHARS, only measures and
// returns 0 on malformed bytes, and the second fills a buffer of that size. Empty text returns
// early because its zero length would also give 0 and read as an error.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size == 0) throw Failure{"invalid UTF-8 in a name"};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Owns one handle and closes it once, unless it is INVALID_HANDLE_VALUE; copies are deleted. It is
// built from a failed CreateFileW result too, so callers test h.
struct File {
  HANDLE h = INVALID_HANDLE_VALUE;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  explicit File(HANDLE handle) : h(handle) {}
  ~File() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// Positional read: the 64-bit offset is split into the OVERLAPPED low and high halves, so no
// shared file pointer moves. A failed or short read throws, also when reading gzip input.
void read_at(const File& f, std::uint64_t offset, void* into, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(f.h, into, static_cast<DWORD>(size), &got, &at) || got != size)
    throw Failure{"Truncated ZIP archive"};
}

// Little-endian decoding: bytes {0x34, 0x12} give 0x1234; u32 joins two such halves, the second
// one high.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) { return u16(p) | static_cast<std::uint32_t>(u16(p + 2)) << 16; }

// Taken from one central-directory record: method 0 is stored and 8 is deflated, packed is the
// compressed size, size the inflated size, local_header the offset of the local header.
struct Entry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0, packed = 0, size = 0, local_header = 0;
};

// Only an entry made on Unix (high byte of "made by" equal to 3) carries a file mode in the upper
// 16 bits of its external attributes; type bits 0120000 there mean a symbolic link.
bool symbolic_link(std::uint32_t external_attributes, std::uint16_t made_by) {
  constexpr std::uint32_t type_mask = 0170000, link_type = 0120000;
  return (made_by >> 8) == 3 && ((external_attributes >> 16) & type_mask) == link_type;
}

// The central directory, read from the end-of-directory record in the archive's last 64 KiB.
std::vector<Entry> directory(const File& f, std::uint64_t file_size) {
  // 22 bytes is the end record without its comment; a comment adds at most 0xFFFF bytes, so the
  // tail read covers the farthest place the record can start.
  constexpr std::size_t record = 22;
  if (file_size < record) throw Failure{"Unrecognized archive format"};
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, record + 0xFFFF));
  std::vector<unsigned char> end(tail);
  read_at(f, file_size - tail, end.data(), tail);
  // Backward scan: at starts one past the last possible start and the post-decrement tries tail-22
  // down to 0. With no archive comment, the first try at tail-22 matches.
  std::size_t at = tail - record + 1;
  do {
    if (at-- == 0) throw Failure{"Unrecognized archive format"};
  } while (u32(&end[at]) != 0x06054b50);
  // Entry count, directory size and directory offset at bytes 10, 12 and 16; all-ones values mean
  // ZIP64.
  const std::uint16_t count = u16(&end[at + 10]);
  const std::uint32_t cd_size = u32(&end[at + 12]), cd_offset = u32(&end[at + 16]);
  if (count == 0xFFFF || cd_offset == 0xFFFFFFFF) throw Failure{"ZIP64 archives are not supported"};
  // file_size - tail + at is the end record's absolute offset; the directory must end at or before
  // it. The sum is taken in 64 bits so it cannot wrap.
  if (std::uint64_t{cd_offset} + cd_size > file_size - tail + at) throw Failure{"Damaged ZIP central directory"};

  std::vector<unsigned char> cd(cd_size);
  if (cd_size) read_at(f, cd_offset, cd.data(), cd_size);
  std::vector<Entry> entries;
  std::size_t p = 0;
  for (int i = 0; i < count; ++i) {
    // Each record is 46 fixed bytes followed by name, extra field and comment; the bounds are
    // checked before any field is read.
    if (p + 46 > cd.size() || u32(&cd[p]) != 0x02014b50) throw Failure{"Damaged ZIP central directory"};
    const std::size_t name_size = u16(&cd[p + 28]), rest = std::size_t{u16(&cd[p + 30])} + u16(&cd[p + 32]);
    if (p + 46 + name_size + rest > cd.size()) throw Failure{"Damaged ZIP central directory"};
    Entry e;
    e.name.assign(reinterpret_cast<const char*>(&cd[p + 46]), name_size);
    // General-purpose flag bit 0 marks an encrypted entry.
    if (u16(&cd[p + 8]) & 1) throw Failure{e.name + ": Encrypted entries are not supported"};
    if (symbolic_link(u32(&cd[p + 38]), u16(&cd[p + 4]))) throw Failure{e.name + ": Symbolic links are not supported"};
    e.method = u16(&cd[p + 10]);
    e.crc = u32(&cd[p + 16]);
    e.packed = u32(&cd[p + 20]);
    e.size = u32(&cd[p + 24]);
    e.local_header = u32(&cd[p + 42]);
    if (e.method != 0 && e.method != 8) throw Failure{e.name + ": Unsupported ZIP compression method"};
    if (e.packed == 0xFFFFFFFF || e.size == 0xFFFFFFFF || e.local_header == 0xFFFFFFFF)
      throw Failure{"ZIP64 archives are not supported"};
    entries.push_back(std::move(e));
    // Steps over the whole record, extra field and comment included.
    p += 46 + name_size + rest;
  }
  return entries;
}

// Strips from the first dot and uppercases ASCII, so "nul.txt" becomes "NUL"; COM1 to COM9 and
// LPT1 to LPT9 match, "COM0" and "COM10" do not.
bool device_name(std::string component) {
  component = component.substr(0, component.find('.'));
  std::transform(component.begin(), component.end(), component.begin(),
                 [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (component == name) return true;
  return component.size() == 4 && (component.starts_with("COM") || component.starts_with("LPT")) &&
         component[3] >= '1' && component[3] <= '9';
}

// The entry's components, each plain; a name that would leave the folder is refused.
std::vector<std::wstring> components(const std::string& name) {
  if (name.empty()) throw Failure{"Empty name in the archive"};
  if (name[0] == '/' || name[0] == '\\') throw Failure{name + ": Path is absolute"};
  // A second character ":" is treated as a drive, e.g. "C:x".
  if (name.size() > 1 && name[1] == ':') throw Failure{name + ": Path has a drive letter"};
  std::vector<std::wstring> out;
  std::size_t start = 0;
  // Runs once more with start equal to the size so the last segment is taken; npos is clamped to
  // the size. "a//./b/" yields {a, b}, and a name like "./" yields nothing.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") throw Failure{name + ": Path contains '..'"};
    // Any ":" in a component is refused, not only a drive letter.
    if (part.find(':') != std::string::npos || device_name(part)) throw Failure{name + ": Name not allowed on Windows"};
    out.push_back(wide(part));
  }
  return out;
}

// A folder at `path`, made when missing; never a link or junction someone put there.
void enter_folder(const std::wstring& path) {
  // An existing name is accepted here, whether file, folder or link, so the attribute test after
  // it decides. A folder with the reparse-point attribute is refused.
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    throw Failure{utf8(path) + ": Can't create directory"};
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    throw Failure{utf8(path) + ": Not a plain directory"};
}

// Creates its one file on construction, writes to it in order, and closes it when destroyed.
class Output {
 public:
  explicit Output(const std::wstring& path) : file_(create(path)) {}
  void write(const unsigned char* data, std::size_t size) {
    DWORD written = 0;
    if (!::WriteFile(file_.h, data, static_cast<DWORD>(size), &written, nullptr) || written != size)
      throw Failure{"Write failed"};
  }

 private:
  // What has the name goes first, as bsdtar replaces it; the new file never opens a link.
  static HANDLE create(const std::wstring& path) {
    ::DeleteFileW(path.c_str());
    // CREATE_NEW fails if the name is still taken after the delete (a folder, say) instead of
    // opening what is there; share mode 0 keeps the file exclusive while it is written.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw Failure{utf8(path) + ": Can't create file"};
    return h;
  }
  File file_;
};

// Copies or inflates the entry's bytes; more or fewer than it declares, or a wrong CRC,
// fail it. No more than the declared size is ever written.
void unpack(const File& archive, std::uint64_t archive_size, const Entry& e, Output& out) {
  // The local header's own name and extra lengths, at bytes 26 and 28, place the data; they need
  // not equal the central directory's.
  unsigned char local[30];
  read_at(archive, e.local_header, local, sizeof local);
  if (u32(local) != 0x04034b50) throw Failure{e.name + ": Damaged local header"};
  std::uint64_t at = std::uint64_t{e.local_header} + sizeof local + u16(local + 26) + u16(local + 28);
  if (at + e.packed > archive_size) throw Failure{"Truncated ZIP archive"};

  z_stream z{};
  // Negative window bits select raw deflate with no zlib header, which is what a ZIP entry holds;
  // stored entries never initialise z.
  if (e.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Failure{"inflate unavailable"};
  // For a stored entry the pointer is null, so inflateEnd runs only on a stream that was
  // initialised.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(e.method == 8 ? &z : nullptr, inflateEnd);
  std::array<unsigned char, 1 << 16> in{}, inflated{};
  std::uint32_t left = e.packed, written = 0;
  uLong crc = crc32(0, nullptr, 0);
  const auto take = [&](const unsigned char* data, std::size_t size) {
    // Checked before writing, so the file never holds more than e.size bytes and e.size - written
    // never wraps.
    if (size > e.size - written) throw Failure{e.name + ": Larger than its declared size"};
    out.write(data, size);
    crc = crc32(crc, data, static_cast<uInt>(size));
    written += static_cast<std::uint32_t>(size);
  };
  // One call of inflate into the output buffer; true once the stream has ended.
  const auto inflate_step = [&] {
    z.next_out = inflated.data();
    z.avail_out = static_cast<uInt>(inflated.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) throw Failure{e.name + ": Damaged deflate data"};
    take(inflated.data(), inflated.size() - z.avail_out);
    return status == Z_STREAM_END;
  };
  // A stored entry starts as ended, so the drain loop after the reads does nothing.
  bool ended = e.method == 0;
  while (left > 0) {
    // Up to 64 KiB per read: 150000 packed bytes are read as 65536, 65536 and 18928.
    const auto chunk = std::min(left, static_cast<std::uint32_t>(in.size()));
    read_at(archive, at, in.data(), chunk);
    at += chunk;
    left -= chunk;
    if (e.method == 0) {
      take(in.data(), chunk);
      continue;
    }
    z.next_in = in.data();
    // The inner loop then inflates until this chunk is used up or the stream ends; bytes left
    // after the stream's end are ignored.
    z.avail_in = chunk;
    while (z.avail_in > 0 && !ended) ended = inflate_step();
  }
  // What the last input left pending; a stream cut short makes no progress and fails.
  while (!ended) ended = inflate_step();
  // Catches a stream that ended before producing the declared size.
  if (written != e.size) throw Failure{e.name + ": Smaller than its declared size"};
  // The CRC is known only after every byte has passed, so this check comes after the file is
  // written.
  if (crc != e.crc) throw Failure{e.name + ": ZIP bad CRC"};
}

// A gzipped tar archive, whole in memory: update packages are small, and this bounds them.
constexpr std::uint64_t max_tar_size = 256ull << 20;

// The gzip magic 1f 8b picks the tar path; anything else is read as ZIP.
bool gzipped(const File& f, std::uint64_t file_size) {
  unsigned char magic[2];
  if (file_size < sizeof magic) return false;
  read_at(f, 0, magic, sizeof magic);
  return magic[0] == 0x1f && magic[1] == 0x8b;
}

std::string gunzip(const File& f, std::uint64_t file_size) {
  // The limit is checked before the whole file is read into memory.
  if (file_size > max_tar_size) throw Failure{"Archive too large"};
  std::string packed(static_cast<std::size_t>(file_size), '\0');
  read_at(f, 0, packed.data(), packed.size());
  z_stream z{};
  // 16 + MAX_WBITS makes zlib expect and check a gzip wrapper; only the first gzip member is read.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw Failure{"inflate unavailable"};
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&z, inflateEnd);
  z.next_in = reinterpret_cast<unsigned char*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  std::array<unsigned char, 1 << 16> chunk{};
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) throw Failure{"Damaged gzip data"};
    // Z_OK with no output produced is treated as input that ended early.
    if (status == Z_OK && z.avail_out == chunk.size()) throw Failure{"Truncated gzip archive"};
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    // Checked after each chunk, so the text grows at most one chunk past the limit before it is
    // refused.
    if (out.size() > max_tar_size) throw Failure{"Archive too large"};
  }
  return out;
}

// content views into the decompressed text, which must outlive the entries; extract_tar keeps it
// alive as its parameter.
struct TarEntry {
  std::string name;
  bool folder = false;
  std::string_view content;
};

// Skips leading spaces, reads octal digits, and accepts only a space or NUL after them; "0000644 "
// gives 420 and an all-NUL field gives 0. The guard before each digit keeps the value far below
// 64-bit overflow.
std::uint64_t octal(std::string_view field) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value > (max_tar_size << 3)) throw Failure{"Damaged tar header"};
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
  }
  if (i < field.size() && field[i] != ' ' && field[i] != '\0') throw Failure{"Damaged tar header"};
  return value;
}

// A field that fills all its bytes has no NUL and is taken whole.
std::string text_field(std::string_view header, std::size_t at, std::size_t size) {
  const auto field = header.substr(at, size);
  return std::string(field.substr(0, field.find('\0')));
}

// The entries of a ustar archive: plain files and folders only; a header whose checksum
// fails, a link, a device or an extended header refuses the whole archive.
std::vector<TarEntry> tar_entries(const std::string& data) {
  constexpr std::size_t block = 512;
  std::vector<TarEntry> entries;
  std::size_t at = 0;
  while (true) {
    // The loop ends only at an all-zero header block, so an archive without one is reported as
    // truncated.
    if (at + block > data.size()) throw Failure{"Truncated tar archive"};
    const std::string_view header(data.data() + at, block);
    if (header.find_first_not_of('\0') == std::string_view::npos) break;
    std::uint64_t sum = 0;
    // Unsigned sum of all 512 bytes, the 8-byte checksum field at 148 counted as spaces, compared
    // with the octal value stored there.
    for (std::size_t i = 0; i < block; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    if (sum != octal(header.substr(148, 8))) throw Failure{"Damaged tar header"};
    TarEntry e;
    e.name = text_field(header, 0, 100);
    // With the ustar magic at 257, a non-empty prefix at 345 is joined before the name with "/".
    if (header.substr(257, 5) == "ustar")
      if (auto prefix = text_field(header, 345, 155); !prefix.empty()) e.name = prefix + "/" + e.name;
    const std::uint64_t size = octal(header.substr(124, 12));
    const char type = header[156];
    at += block;
    // Compared with what remains after the header, so the test cannot wrap.
    if (size > data.size() - at) throw Failure{"Truncated tar archive"};
    if (type == '5') {
      e.folder = true;
    } else if (type == '0' || type == '\0') {
      e.content = std::string_view(data).substr(at, static_cast<std::size_t>(size));
    } else if (type == '1' || type == '2') {
      throw Failure{e.name + ": Links are not supported"};
    } else {
      throw Failure{e.name + ": Unsupported tar entry type"};
    }
    // Skips the data rounded up to whole blocks: 1000 bytes of data advance 1024.
    at += static_cast<std::size_t>((size + block - 1) / block * block);
    entries.push_back(std::move(e));
  }
  return entries;
}

struct Request {
  std::string archive, folder;
};

// Options come in any order; value consumes the next argument, and a later -C or -f replaces an
// earlier one. Combined flags other than -xf, such as -xvf, are refused.
Request parse(const std::vector<std::string>& args) {
  Request r;
  bool extract = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
      if (++i == args.size()) throw Failure{"Option " + a + " requires an argument"};
      return args[i];
    };
    if (a == "--no-same-owner" || a == "--no-same-permissions") continue;
    if (a == "-C") {
      r.folder = value();
    } else if (a == "-x") {
      extract = true;
    } else if (a == "-f" || a == "-xf") {
      extract = extract || a == "-xf";
      r.archive = value();
    } else {
      throw Failure{"Option " + a + " is not supported"};
    }
  }
  if (!extract || r.archive.empty()) throw Failure{"Must specify -x and -f ARCHIVE"};
  return r;
}

// The folders of `parts` below `root` made as needed; the full path of the last part.
std::wstring place(const std::wstring& root, const std::vector<std::wstring>& parts, bool folder) {
  // Appends each component after a backslash; every folder on the way, and the last part when it
  // is a folder, goes through enter_folder, so the path never passes through a link. No parts
  // returns root.
  std::wstring path = root;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    path += L'\\' + parts[k];
    if (k + 1 < parts.size() || folder) enter_folder(path);
  }
  return path;
}

void extract_tar(const std::wstring& root, const std::string& data) {
  // Every name is parsed and validated before any folder or file is made, so one bad name leaves
  // the target untouched.
  const auto entries = tar_entries(data);
  std::vector<std::vector<std::wstring>> names;
  for (const auto& e : entries) names.push_back(components(e.name));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::wstring path = place(root, names[i], entries[i].folder);
    // A name with no components, such as "./", writes nothing.
    if (entries[i].folder || names[i].empty()) continue;
    Output out(path);
    out.write(reinterpret_cast<const unsigned char*>(entries[i].content.data()), entries[i].content.size());
  }
}

void extract(const Request& r) {
  // No -C means the current directory.
  const std::wstring root = r.folder.empty() ? L"." : wide(r.folder);
  const DWORD attributes = ::GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw Failure{"could not chdir to '" + r.folder + "'"};
  const File archive(::CreateFileW(wide(r.archive).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (archive.h == INVALID_HANDLE_VALUE) throw Failure{"Error opening archive: " + r.archive};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(archive.h, &size)) throw Failure{"Error reading archive: " + r.archive};
  const auto archive_size = static_cast<std::uint64_t>(size.QuadPart);

  if (gzipped(archive, archive_size)) return extract_tar(root, gunzip(archive, archive_size));
  const auto entries = directory(archive, archive_size);
  std::vector<std::vector<std::wstring>> names;
  for (const auto& e : entries) names.push_back(components(e.name));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A ZIP folder entry is marked only by a trailing slash or backslash.
    const bool folder = entries[i].name.ends_with('/') || entries[i].name.ends_with('\\');
    const std::wstring path = place(root, names[i], folder);
    if (folder || names[i].empty()) continue;
    // Each file is closed at the end of its iteration, when out is destroyed.
    Output out(path);
    unpack(archive, archive_size, entries[i], out);
  }
}

}  // namespace

// Only Failure is caught; other exceptions leave main uncaught.
int main() {
  try {
    extract(parse(arguments()));
    return 0;
  } catch (const Failure& f) {
    line(stderr, "tar: " + f.text);
    return 1;
  }
}
