#pragma once
// PNG files shaped for the favicon tests: padded to an exact size, or
// claiming a huge canvas in a few bytes.
#include <cstdint>
#include <string>

#include "support/TestImages.h"

namespace favicontest {

inline std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
  return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A real PNG grown to exactly `size` bytes with an ancillary chunk that decoders skip.
inline std::string pngOfSize(std::size_t size) {
  const std::string png = testsupport::plainImage(16, 16);
  constexpr std::size_t iendLength = 12;
  constexpr std::size_t chunkOverhead = 12;
  const std::string padding(size - png.size() - chunkOverhead, 'p');
  return png.substr(0, png.size() - iendLength) + chunk("paDd", padding) + png.substr(png.size() - iendLength);
}

// A few hundred bytes whose header claims a canvas far larger than any icon.
inline std::string decompressionBombPNG(std::uint32_t side = 60000) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string header = bigEndian(side) + bigEndian(side) + std::string("\x08\x06\x00\x00\x00", 5);
  // A valid zlib stream of zeros would inflate to gigabytes; the decoder must never get that far.
  const std::string data("\x78\x9c\xed\xc1\x01\x0d\x00\x00\x00\xc2\xa0\xf7\x4f\x6d\x0e\x37\xa0\x00\x00", 19);
  return signature + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

} // namespace favicontest
