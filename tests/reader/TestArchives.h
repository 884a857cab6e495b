/*
 * Produces small ZIP and RAR archives from one shared kind of entry list, with exact control over
 * name bytes, folders and header flags. The ZIP path goes through the library straight to disk,
 * and a finished file can then be reread, altered in one central directory field and written back.
 * The RAR builders return the archive as a string and leave the writing to the caller. They
 * assemble it block by block: signature, main header, each entry's header followed by its unpacked
 * data, end block. A header's checksum is computed once its other bytes are final.
 */
#pragma once
// Archives written at test time: ZIP through libzip (raw name bytes, folders,
// symbolic links, patched headers) and store-method RAR 4 and RAR 5 files
// written byte by byte, which libarchive reads.
#include <zip.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace readertest {

struct TestEntry {
  std::string name; // raw bytes
  std::string data;
  enum class Kind { file, folder, symlink } kind = Kind::file;
};

inline void writeZip(const std::filesystem::path& path, const std::vector<TestEntry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("zip_open");
  for (const auto& e : entries) {
    zip_int64_t index = -1;
    if (e.kind == TestEntry::Kind::folder) {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_CP437);
    } else {
      // The source only points at the entry's data (last argument 0: libzip doesn't free it), so
      // `entries` must stay alive until zip_close, which reads it.
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_CP437);
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
      // A link's data is its target path; the Unix mode sits in the upper 16 bits, so 0120777 is
      // stored as 0xA1FF0000.
      if (e.kind == TestEntry::Kind::symlink)
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (index < 0) throw std::runtime_error("zip add");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites a 32-bit field of the central directory record of the named entry.
inline void patchCentralField(const std::filesystem::path& path, const std::string& name, std::size_t fieldOffset,
                              std::uint32_t value) {
  auto bytes = readBytes(path);
  const std::string signature("PK\x01\x02", 4);
  for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
    // The name length is little-endian at offset 28 and the name starts at 46: bytes 05 01 give 5
    // + 256 = 261.
    const auto nameLength = static_cast<unsigned char>(bytes[at + 28]) | static_cast<unsigned char>(bytes[at + 29])
                                                                             << 8;
    if (bytes.compare(at + 46, static_cast<std::size_t>(nameLength), name) != 0) continue;
    // Four bytes are replaced in place, low byte first, so the file keeps its length and its
    // offsets stay valid. The local header keeps the old value.
    for (int i = 0; i < 4; ++i)
      bytes[at + fieldOffset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    writeBytes(path, bytes);
    return;
  }
  throw std::runtime_error("entry not found");
}
constexpr std::size_t centralUncompressedSize = 24;

inline std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : data) {
    crc ^= c;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// These only set flags in the main header; the entries are stored separately in a single archive
// either way.
struct RarOptions {
  bool solid = false;
  bool volume = false;
};

namespace rardetail {
inline void le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}
// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The loop body runs once even for 0, which must still yield one byte.
inline void vint(std::string& out, std::uint64_t value) {
  do {
    unsigned char byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value);
}
// RAR 4 block: CRC16 (low half of CRC-32 over the rest), then the rest.
inline std::string rar4Block(const std::string& body) {
  std::string block;
  le(block, crc32(body) & 0xFFFF, 2);
  return block + body;
}
// RAR 5 header: CRC-32, size, then type onwards.
inline std::string rar5Header(const std::string& body) {
  std::string sized;
  vint(sized, body.size());
  sized += body;
  std::string header;
  le(header, crc32(sized), 4);
  return header + sized;
}
} // namespace rardetail

inline std::string rar4Archive(const std::vector<TestEntry>& entries, RarOptions options = {}) {
  using namespace rardetail;
  std::string out("Rar!\x1a\x07\x00", 7);
  std::string main;
  main.push_back(0x73);
  le(main, (options.volume ? 0x0001 : 0) | (options.solid ? 0x0008 : 0), 2);
  // Header size: CRC 2, type 1, flags 2, size 2 and 6 reserved bytes.
  le(main, 13, 2);
  le(main, 0, 6);
  out += rar4Block(main);
  for (const auto& e : entries) {
    const bool folder = e.kind == TestEntry::Kind::folder;
    std::string h;
    h.push_back(0x74);
    le(h, 0x8000 | (folder ? 0x00E0 : 0), 2);
    // The fixed fields, CRC included, take 32 bytes; adding a field means changing this number.
    le(h, 32 + e.name.size(), 2);
    le(h, e.data.size(), 4);
    le(h, e.data.size(), 4);
    h.push_back(3); // Unix
    le(h, crc32(e.data), 4);
    le(h, 0x5A210000, 4); // a DOS time in 2025
    h.push_back(20);
    h.push_back(0x30); // stored
    le(h, e.name.size(), 2);
    le(h, folder ? 040755 : 0100644, 4);
    h += e.name;
    out += rar4Block(h) + e.data;
  }
  std::string end;
  end.push_back(0x7B);
  le(end, 0x4000, 2);
  le(end, 7, 2);
  return out + rar4Block(end);
}

inline std::string rar5Archive(const std::vector<TestEntry>& entries, RarOptions options = {}) {
  using namespace rardetail;
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  std::string main;
  vint(main, 1);
  vint(main, 0);
  vint(main, (options.volume ? 0x0001 : 0) | (options.solid ? 0x0004 : 0));
  out += rar5Header(main);
  for (const auto& e : entries) {
    const bool folder = e.kind == TestEntry::Kind::folder;
    std::string h;
    vint(h, 2);
    vint(h, 0x0002); // a data area, empty for folders
    vint(h, folder ? 0 : e.data.size());
    vint(h, folder ? 0x0001 : 0x0004);
    vint(h, folder ? 0 : e.data.size());
    vint(h, folder ? 040755 : 0100644);
    // Present only when the file flags above contain 0x0004, so a folder must not have it.
    if (!folder) le(h, crc32(e.data), 4);
    vint(h, 0); // version 0, stored
    vint(h, 1); // Unix
    vint(h, e.name.size());
    h += e.name;
    out += rar5Header(h) + (folder ? std::string() : e.data);
  }
  std::string end;
  vint(end, 5);
  vint(end, 0);
  vint(end, 0);
  return out + rar5Header(end);
}

} // namespace readertest
