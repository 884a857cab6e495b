#include "reader/formats/RarArchiveFlags.h"

#include <cstdint>
#include <optional>

namespace reader {
namespace {

constexpr std::string_view rar4Signature{"Rar!\x1a\x07\x00", 7};
constexpr std::string_view rar5Signature{"Rar!\x1a\x07\x01\x00", 8};
// RAR 5 numbers: 7 bits a byte, high bit set while more follow.
std::optional<std::uint64_t> readVint(std::string_view data, std::size_t& at) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64 && at < data.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(data[at++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return value;
  }
  return std::nullopt;
}

} // namespace

RarArchiveFlags rarArchiveFlags(std::string_view head) {
  RarArchiveFlags flags;
  if (head.starts_with(rar5Signature)) {
    flags.isRar = true;
    std::size_t at = rar5Signature.size() + 4; // header CRC
    const auto size = readVint(head, at);
    const auto type = readVint(head, at);
    if (!size || !type) return flags;
    constexpr std::uint64_t encryptionHeader = 4;
    constexpr std::uint64_t mainHeader = 1;
    if (*type == encryptionHeader) {
      flags.hasEncryptedHeaders = true;
      return flags;
    }
    if (*type != mainHeader) return flags;
    const auto headerFlags = readVint(head, at);
    if (!headerFlags) return flags;
    if (*headerFlags & 0x0001 && !readVint(head, at)) return flags; // extra area size
    if (*headerFlags & 0x0002 && !readVint(head, at)) return flags; // data size
    const auto archiveFlags = readVint(head, at);
    if (!archiveFlags) return flags;
    flags.isVolume = *archiveFlags & 0x0001;
    flags.isSolid = *archiveFlags & 0x0004;
    return flags;
  }
  if (head.starts_with(rar4Signature)) {
    flags.isRar = true;
    const std::size_t at = rar4Signature.size();
    constexpr unsigned char mainHeaderType = 0x73;
    if (head.size() < at + 5 || static_cast<unsigned char>(head[at + 2]) != mainHeaderType) return flags;
    const unsigned value = static_cast<unsigned char>(head[at + 3]) |
                           (static_cast<unsigned>(static_cast<unsigned char>(head[at + 4])) << 8);
    flags.isVolume = value & 0x0001;
    flags.isSolid = value & 0x0008;
    flags.hasEncryptedHeaders = value & 0x0080;
  }
  return flags;
}

} // namespace reader
