#pragma once
// The type and pixel size of an image read from its header, never decoded:
// PNG (IHDR), JPEG (SOFn), GIF (screen descriptor), WebP (VP8, VP8L, VP8X).
// Every other type, SVG included, has no size.
#include <cstdint>
#include <optional>
#include <string_view>

namespace reader {

enum class EPUBImageType { png, jpeg, gif, webp };

struct EPUBImageHeader {
  EPUBImageType type = EPUBImageType::png;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const EPUBImageHeader&) const = default;
};

// What the header says, whatever the size.
std::optional<EPUBImageHeader> sniffEPUBImageHeader(std::string_view data);

struct EPUBImageSizeLimits {
  static constexpr std::int64_t maximumSide = 16'384;
  static constexpr std::int64_t maximumPixels = 67'108'864;
};

// A size the reader shows: each side 1…16,384 and the area at most 67,108,864 pixels.
std::optional<EPUBImageHeader> epubImagePixelSize(std::string_view data);

} // namespace reader
