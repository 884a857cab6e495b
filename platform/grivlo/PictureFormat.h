#pragma once
// The pixel formats a core draws in, kept as it draws them from the core to
// the screen: no side converts a picture it does not have to. Rows are packed
// (width × bytes per pixel), 16- and 32-bit pixels in the machine's order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "grivlo/grivlo.h"

namespace grivlo {

enum class PictureFormat : std::int32_t {
  rgba8888 = TQ_EMU_PICTURE_RGBA8888, // bytes R, G, B, A
  xrgb8888 = TQ_EMU_PICTURE_XRGB8888, // 0x??RRGGBB words
  rgb565 = TQ_EMU_PICTURE_RGB565,     // RRRRRGGGGGGBBBBB words
  xrgb1555 = TQ_EMU_PICTURE_XRGB1555, // ?RRRRRGGGGGBBBBB words
};

inline std::optional<PictureFormat> pictureFormatFromRaw(std::int32_t raw) {
  if (raw < TQ_EMU_PICTURE_RGBA8888 || raw > TQ_EMU_PICTURE_XRGB1555) return std::nullopt;
  return PictureFormat(raw);
}

constexpr std::size_t bytesPerPixel(PictureFormat format) {
  return format == PictureFormat::rgb565 || format == PictureFormat::xrgb1555 ? 2 : 4;
}

// One pixel as an opaque 0xFFRRGGBB word, each channel widened to 8 bits.
template <PictureFormat format>
inline std::uint32_t opaqueARGB(const std::uint8_t* pixel) {
  if constexpr (format == PictureFormat::rgba8888) {
    return 0xFF000000u | (std::uint32_t(pixel[0]) << 16) | (std::uint32_t(pixel[1]) << 8) | pixel[2];
  } else if constexpr (format == PictureFormat::xrgb8888) {
    std::uint32_t p;
    std::memcpy(&p, pixel, sizeof p);
    return 0xFF000000u | p;
  } else {
    std::uint16_t word;
    std::memcpy(&word, pixel, sizeof word);
    const std::uint32_t p = word;
    const bool sixBitGreen = format == PictureFormat::rgb565;
    const std::uint32_t r = (p >> (sixBitGreen ? 11 : 10)) & 0x1F, b = p & 0x1F;
    const std::uint32_t g = sixBitGreen ? (p >> 5) & 0x3F : (p >> 5) & 0x1F;
    const std::uint32_t g8 = sixBitGreen ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (g8 << 8) | ((b << 3) | (b >> 2));
  }
}

// A row to opaque 0xFFRRGGBB words (cairo's RGB24) or to RGBA bytes. Blocks of
// eight pixels of fixed size, so the compiler turns the loops into vector code.
template <PictureFormat format, bool toRGBA>
void convertRow(const std::uint8_t* in, std::uint8_t* out, unsigned width) {
  constexpr std::size_t inBytes = bytesPerPixel(format);
  const auto one = [](std::uint32_t argb) {
    return toRGBA ? (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16) : argb;
  };
  unsigned x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint32_t converted[8];
    for (unsigned i = 0; i < 8; ++i) converted[i] = one(opaqueARGB<format>(in + (x + i) * inBytes));
    std::memcpy(out + x * 4, converted, sizeof converted);
  }
  for (; x < width; ++x) {
    const std::uint32_t converted = one(opaqueARGB<format>(in + x * inBytes));
    std::memcpy(out + x * 4, &converted, 4);
  }
}

// A packed picture of `format` to packed rows of 4-byte pixels, `outStride` apart.
template <bool toRGBA>
void convertPicture(PictureFormat format, const std::uint8_t* in, unsigned width, unsigned height, std::uint8_t* out,
                    std::size_t outStride) {
  const auto row = format == PictureFormat::rgba8888   ? &convertRow<PictureFormat::rgba8888, toRGBA>
                   : format == PictureFormat::xrgb8888 ? &convertRow<PictureFormat::xrgb8888, toRGBA>
                   : format == PictureFormat::rgb565   ? &convertRow<PictureFormat::rgb565, toRGBA>
                                                       : &convertRow<PictureFormat::xrgb1555, toRGBA>;
  const std::size_t inStride = std::size_t(width) * bytesPerPixel(format);
  for (unsigned y = 0; y < height; ++y) row(in + y * inStride, out + y * outStride, width);
}

} // namespace grivlo
