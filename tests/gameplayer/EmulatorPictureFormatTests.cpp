// The player's picture from each pixel format a core draws in: known pixels,
// the bits outside the colour set to ones, come out as the same colours on
// cairo's side, in pictures wide enough for both the blocks of eight and the
// pixels after them.
#include <gtest/gtest.h>

#include "gameplayer/EmulatorPictureView.h"

#include <cstring>
#include <memory>
#include <vector>

namespace gameplayer {
namespace {

using grivlo::PictureFormat;

struct KnownPixel {
  std::uint32_t raw; // the pixel as the core writes it: a word, or R, G, B, A bytes from the low end
  std::uint32_t rgb; // 0xRRGGBB
};

struct FormatCase {
  const char* name;
  PictureFormat format;
  std::vector<KnownPixel> pixels;
};

std::vector<FormatCase> formatCases() {
  return {
      {"rgba8888",
       PictureFormat::rgba8888,
       {{0x00563412, 0x123456}, {0xFF0000FF, 0xFF0000}, {0x7F00FF00, 0x00FF00}, {0x01FF0000, 0x0000FF}}},
      {"xrgb8888",
       PictureFormat::xrgb8888,
       {{0xAB123456, 0x123456}, {0xFFFF0000, 0xFF0000}, {0x0000FF00, 0x00FF00}, {0x000000FF, 0x0000FF}}},
      {"rgb565",
       PictureFormat::rgb565,
       {{0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x8410, 0x848284}, {0x0000, 0x000000}}},
      {"xrgb1555",
       PictureFormat::xrgb1555,
       {{0xFC00, 0xFF0000}, {0x83E0, 0x00FF00}, {0x801F, 0x0000FF}, {0x4210, 0x848484}, {0x8000, 0x000000}}},
  };
}

TEST(EmulatorPictureFormatTest, EveryCoreFormatShowsItsOwnColours) {
  constexpr int width = 11; // a block of eight and three after it
  constexpr int height = 2;
  for (const auto& c : formatCases()) {
    SCOPED_TRACE(c.name);
    const std::size_t size = grivlo::bytesPerPixel(c.format);
    emulator::EmulatorBytes bytes(std::size_t(width) * height * size);
    for (int i = 0; i < width * height; ++i)
      std::memcpy(bytes.data() + i * size, &c.pixels[i % c.pixels.size()].raw, size);
    const emulator::EmulatorPicture picture{std::make_shared<const emulator::EmulatorPixels>(std::move(bytes)), width,
                                            height, c.format};
    cairo_surface_t* surface = EmulatorPictureView::makeSurface(picture);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_RGB24);
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint32_t drawn;
        std::memcpy(&drawn, rows + y * stride + x * 4, 4);
        EXPECT_EQ(drawn & 0xFFFFFF, c.pixels[(y * width + x) % c.pixels.size()].rgb) << x << "," << y;
      }
    cairo_surface_destroy(surface);
  }
}

TEST(EmulatorPictureFormatTest, APictureShorterThanItsFormatNeedsIsNotDrawn) {
  const emulator::EmulatorPicture picture{
      std::make_shared<const emulator::EmulatorPixels>(emulator::EmulatorBytes(8 * 8 * 2)), 8, 8,
      PictureFormat::xrgb8888};
  EXPECT_EQ(EmulatorPictureView::makeSurface(picture), nullptr);
}

} // namespace
} // namespace gameplayer
