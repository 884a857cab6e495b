/*
 * Creates, reads and writes 16-byte identifiers. Parsing and printing use the same byte order, so
 * text that parses prints back the same apart from letter case.
 */
#include "foundation/UUID.h"

#include <sys/random.h>

#include <glib.h>

namespace foundation {

UUID::UUID() {
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so it is called until the array is full. On an
  // error or zero the loop below fills the rest.
  while (filled < bytes_.size()) {
    const auto n = getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  for (; filled < bytes_.size(); ++filled) bytes_[filled] = static_cast<std::uint8_t>(g_random_int_range(0, 256));
  // Sets the version nibble to 4 (0xAB becomes 0x4B); the next line sets the top two bits to the
  // variant 10 (0xFF becomes 0xBF).
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);
}

std::optional<UUID> UUID::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Bytes bytes{};
  std::size_t b = 0;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The hyphen-separated groups have even lengths, so a digit pair cannot straddle a hyphen or the
  // end, and 32 digits fill exactly 16 bytes.
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  return UUID(bytes);
}

std::string UUID::uuidString() const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[bytes_[i] >> 4]);
    out.push_back(hex[bytes_[i] & 0xF]);
  }
  return out;
}

} // namespace foundation
