/*
 * Works out an image's format and pixel size from its leading bytes alone. sniffEPUBImageHeader
 * tries PNG, JPEG, GIF and WebP in turn; each parser answers none for another format or a header
 * cut short, which passes the bytes on to the next. epubImagePixelSize then applies the size
 * limits to what was found. The byte readers below check no bounds, so a parser must compare the
 * data's size with its furthest offset before it reads.
 */
#include "reader/formats/epub/EPUBImageSize.h"

namespace reader {
namespace {

// Without the unsigned cast a byte from 0x80 up could turn negative and spoil the shifts and ors
// built on it.
std::uint32_t byteAt(std::string_view data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

std::uint32_t bigEndian16(std::string_view data, std::size_t at) {
  return byteAt(data, at) << 8 | byteAt(data, at + 1);
}
std::uint32_t bigEndian32(std::string_view data, std::size_t at) {
  return bigEndian16(data, at) << 16 | bigEndian16(data, at + 2);
}
std::uint32_t littleEndian16(std::string_view data, std::size_t at) {
  return byteAt(data, at) | byteAt(data, at + 1) << 8;
}
std::uint32_t littleEndian24(std::string_view data, std::size_t at) {
  return littleEndian16(data, at) | byteAt(data, at + 2) << 16;
}
std::uint32_t littleEndian32(std::string_view data, std::size_t at) {
  return littleEndian16(data, at) | littleEndian16(data, at + 2) << 16;
}

std::optional<EPUBImageHeader> png(std::string_view data) {
  // Signature, then the first chunk, which must be IHDR: length, type, width, height.
  if (data.size() < 24 || !data.starts_with("\x89PNG\r\n\x1A\n") || data.substr(12, 4) != "IHDR") return std::nullopt;
  return EPUBImageHeader{EPUBImageType::png, bigEndian32(data, 16), bigEndian32(data, 20)};
}

bool isStartOfFrame(std::uint32_t marker) {
  // C4, C8 and CC lie inside the range but mark Huffman tables, a reserved extension and
  // arithmetic conditioning, so they carry no picture size.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Hops from segment to segment until a frame header appears. After the two opening bytes, a marker
// at 2 with length 16 puts `at` on 4, and the next marker is looked for at 4 + 16 = 20.
std::optional<EPUBImageHeader> jpeg(std::string_view data) {
  if (data.size() < 4 || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 1 < data.size()) {
    if (byteAt(data, at) != 0xFF) return std::nullopt;
    std::uint32_t marker = byteAt(data, at + 1);
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;          // end, or scan data before any frame
    if (at + 2 > data.size()) return std::nullopt;
    const std::uint32_t length = bigEndian16(data, at);
    // The length counts its own two bytes, so a smaller one is malformed.
    if (length < 2) return std::nullopt;
    if (isStartOfFrame(marker)) {
      // Length, precision, height, width.
      if (length < 7 || at + 7 > data.size()) return std::nullopt;
      return EPUBImageHeader{EPUBImageType::jpeg, bigEndian16(data, at + 5), bigEndian16(data, at + 3)};
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<EPUBImageHeader> gif(std::string_view data) {
  if (data.size() < 10 || (!data.starts_with("GIF87a") && !data.starts_with("GIF89a"))) return std::nullopt;
  return EPUBImageHeader{EPUBImageType::gif, littleEndian16(data, 6), littleEndian16(data, 8)};
}

std::optional<EPUBImageHeader> webp(std::string_view data) {
  if (data.size() < 20 || !data.starts_with("RIFF") || data.substr(8, 4) != "WEBP") return std::nullopt;
  const auto chunk = data.substr(12, 4);
  const std::size_t payload = 20;
  if (chunk == "VP8 ") {
    // Frame tag (a key frame has bit 0 clear), start code, then 14-bit sides.
    if (data.size() < payload + 10 || (byteAt(data, payload) & 1) != 0 || data.substr(payload + 3, 3) != "\x9D\x01\x2A")
      return std::nullopt;
    // The top two bits of each field are a scaling hint, not part of the side, hence the mask.
    return EPUBImageHeader{EPUBImageType::webp, littleEndian16(data, payload + 6) & 0x3FFF,
                           littleEndian16(data, payload + 8) & 0x3FFF};
  }
  if (chunk == "VP8L") {
    if (data.size() < payload + 5 || byteAt(data, payload) != 0x2F) return std::nullopt;
    // Both sides are stored less one, width in the low 14 bits and height in the next 14:
    // 9,814,815 gives 799 and 599, so 800 by 600.
    const std::uint32_t bits = littleEndian32(data, payload + 1);
    return EPUBImageHeader{EPUBImageType::webp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (chunk == "VP8X") {
    if (data.size() < payload + 10) return std::nullopt;
    // The canvas sides are 24-bit and also stored less one, so they can reach 16,777,216, far past
    // what epubImagePixelSize lets through.
    return EPUBImageHeader{EPUBImageType::webp, std::int64_t{littleEndian24(data, payload + 4)} + 1,
                           std::int64_t{littleEndian24(data, payload + 7)} + 1};
  }
  return std::nullopt;
}

} // namespace

std::optional<EPUBImageHeader> sniffEPUBImageHeader(std::string_view data) {
  if (auto header = png(data)) return header;
  if (auto header = jpeg(data)) return header;
  if (auto header = gif(data)) return header;
  return webp(data);
}

std::optional<EPUBImageHeader> epubImagePixelSize(std::string_view data) {
  auto header = sniffEPUBImageHeader(data);
  if (!header) return std::nullopt;
  const auto fits = [](std::int64_t side) { return side >= 1 && side <= EPUBImageSizeLimits::maximumSide; };
  if (!fits(header->width) || !fits(header->height)) return std::nullopt;
  // Sides are checked first, so the product cannot overflow. 16,384 by 4,096 is exactly the limit
  // and passes; one more row is refused.
  if (header->width * header->height > EPUBImageSizeLimits::maximumPixels) return std::nullopt;
  return header;
}

} // namespace reader
