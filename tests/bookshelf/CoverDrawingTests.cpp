// Covers and emblems drawn into cairo image surfaces and read back: the
// outline width of the emblems, the card's layers, the style by index, the
// title's shrinking, and the reading background's colours.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>

#include "reader/bookshelf/background/ReaderReadingBackground.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/bookshelf/covers/ReaderBookCoverArt.h"

namespace {

struct Surface {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr;
  Surface(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy),
        cr(cairo_create(surface.get()), cairo_destroy) {}
  // Premultiplied components of one pixel, 0…255.
  struct Pixel {
    int a, r, g, b;
  };
  Pixel at(int x, int y) {
    cairo_surface_flush(surface.get());
    const auto* row = cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {int(value >> 24), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
  }
  std::string bytes() {
    cairo_surface_flush(surface.get());
    const auto* data = cairo_image_surface_get_data(surface.get());
    return std::string(reinterpret_cast<const char*>(data),
                       cairo_image_surface_get_stride(surface.get()) * cairo_image_surface_get_height(surface.get()));
  }
};

constexpr reader::ReaderColor ink{0, 0, 0, 1};
constexpr reader::ReaderColor none{0, 0, 0, 0};

// The covered run of a row that starts at or after `from`, in canvas units.
double runWidth(Surface& s, int y, int from, double scale) {
  int x = from;
  while (x < cairo_image_surface_get_width(s.surface.get()) && s.at(x, y).a < 128) ++x;
  int end = x;
  while (end < cairo_image_surface_get_width(s.surface.get()) && s.at(end, y).a >= 128) ++end;
  return (end - x) / scale;
}

TEST(ReaderBookCoverArt, OutlineIsAnEleventhOfTheWidthAndNeverUnder2Point4) {
  EXPECT_DOUBLE_EQ(readerBookCoverArtLineWidth(34), 0.11 * 34);
  EXPECT_DOUBLE_EQ(readerBookCoverArtLineWidth(18), 2.4);
  // The key's upright bits, measured across a row below the shank, at sixteen pixels a point.
  constexpr double scale = 16;
  for (const double size : {34.0, 18.0}) {
    Surface s(static_cast<int>(size * scale), static_cast<int>(size * scale));
    cairo_scale(s.cr.get(), scale, scale);
    drawReaderBookCoverArt(s.cr.get(), ReaderBookCoverStyle::Art::key, ink, none, size, size);
    const int row = static_cast<int>(0.85 * size * scale);
    const int from = static_cast<int>((0.70 * size - 2.5) * scale);
    EXPECT_NEAR(runWidth(s, row, from, scale), size == 34 ? 3.74 : 2.4, 3 / scale) << size;
  }
}

TEST(ReaderBookCoverArt, AWideCanvasStretchesAcrossAndEveryEmblemStaysInside) {
  for (const auto art : allReaderBookCoverArts) {
    Surface s(80, 40);
    cairo_translate(s.cr.get(), 10, 5);
    drawReaderBookCoverArt(s.cr.get(), art, ink, {0, 0, 0, 0.22}, 60, 30);
    int inside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool covered = s.at(x, y).a > 0;
        if (x < 10 || x >= 70 || y < 5 || y >= 35) EXPECT_FALSE(covered) << toRaw(art) << " at " << x << "," << y;
        else inside += covered;
      }
    EXPECT_GT(inside, 0) << toRaw(art);
  }
  // The moon has only fills: nothing drawn in its canvas's top-left corner.
  Surface moon(100, 100);
  drawReaderBookCoverArt(moon.cr.get(), ReaderBookCoverStyle::Art::moon, ink, none, 100, 100);
  EXPECT_EQ(moon.at(3, 3).a, 0);
  EXPECT_EQ(moon.at(41, 45).a, 255) << "the front disc is solid";
}

ReaderBookCoverTitleFit draw(Surface& s, const std::string& title, std::int64_t index, bool window, int w, int h) {
  return drawReaderBookCover(s.cr.get(), {title, index, window, {}}, w, h);
}

TEST(ReaderBookCover, StyleFollowsTheIndexNotTheTitle) {
  Surface zero(120, 160), ten(120, 160), other(120, 160), three(120, 160), minusThree(120, 160);
  draw(zero, "Same", 0, false, 120, 160);
  draw(ten, "Same", 10, false, 120, 160);
  draw(other, "Same", 1, false, 120, 160);
  draw(three, "Same", 3, false, 120, 160);
  draw(minusThree, "Same", -3, false, 120, 160);
  EXPECT_EQ(zero.bytes(), ten.bytes());
  EXPECT_NE(zero.bytes(), other.bytes());
  EXPECT_EQ(three.bytes(), minusThree.bytes()) << "a negative index draws as its magnitude";
}

TEST(ReaderBookCover, CardSpineGlowAndEmblemLieWhereTheLayoutPutsThem) {
  Surface s(160, 213);
  draw(s, "     ", 2, false, 160, 213);
  // Corners are rounded away; the middle is opaque card.
  EXPECT_LT(s.at(0, 0).a, 128);
  EXPECT_EQ(s.at(80, 100).a, 255);
  // The glow warms the card towards its centre colour near (0.77, 0.82); the leaf sits bottom-trailing.
  const auto glow = s.at(static_cast<int>(0.77 * 160) - 20, static_cast<int>(0.82 * 213) - 30);
  const auto plain = s.at(60, 150);
  EXPECT_NE(glow.g, plain.g);
  const double emblemLeft = 160 - 8 - 34, emblemTop = 213 - 9 - 34;
  const auto& leaf = ReaderBookCoverStyle::palette()[2];
  const auto vein = s.at(static_cast<int>(emblemLeft + 0.37 * 34), static_cast<int>(emblemTop + 0.62 * 34));
  EXPECT_NEAR(vein.g, leaf.artColor.green * 255, 60) << "the vein's ink";
  // A title of spaces draws no text: the top band is gradient only, left to right smooth.
  const auto a = s.at(70, 30), b = s.at(71, 30);
  EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 3);
}

TEST(ReaderBookCover, LongTitlesShrinkToTheMinimumScaleAndThenAreCut) {
  Surface s(120, 160);
  const auto shortFit = draw(s, "Short", 0, false, 120, 160);
  EXPECT_EQ(shortFit.fontSize, 12);
  EXPECT_EQ(shortFit.lines, 1);
  EXPECT_FALSE(shortFit.cut);
  const auto longFit = draw(s, std::string(300, 'W'), 0, false, 120, 160);
  EXPECT_DOUBLE_EQ(longFit.fontSize, 12 * 0.78);
  EXPECT_TRUE(longFit.cut);
  EXPECT_LE(longFit.lines, 2);
  const auto middle = draw(s, "Three Rather Long Words Here", 0, false, 120, 160);
  EXPECT_LE(middle.lines, 2);
  EXPECT_GE(middle.fontSize, 12 * 0.78);
  // The window layout never shrinks and allows four lines.
  const auto window = draw(s, std::string(300, 'W'), 0, true, 120, 160);
  EXPECT_EQ(window.fontSize, 7);
  EXPECT_LE(window.lines, 4);
  EXPECT_TRUE(window.cut);
  // The title is never looked up or formatted.
  const auto formats = draw(s, "%@ %d %s {}", 0, false, 120, 160);
  EXPECT_EQ(formats.lines, 1);
}

TEST(ReaderReadingBackground, FollowThemePaintsTheGivenColourAndATexturePaintsItsOwn) {
  const reader::ReaderColor theme = reader::ReaderColor::rgb255(10, 20, 30);
  ReaderReadingBackground::setPictureLoader([](std::string_view) { return Glib::RefPtr<Gdk::Texture>(); });
  ReaderReadingBackground follow(reader::ReaderBackgroundTexture::followTheme, theme);
  EXPECT_EQ(follow.paintedColor(), theme);
  EXPECT_FALSE(follow.picture());
  ReaderReadingBackground desert(reader::ReaderBackgroundTexture::desert, theme);
  EXPECT_EQ(desert.paintedColor(), reader::fallbackColor(reader::ReaderBackgroundTexture::desert));
  EXPECT_FALSE(desert.picture()) << "a missing picture leaves the colour alone";
  // A picture that exists is used.
  auto pixbuf = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 4, 2);
  pixbuf->fill(0xff0000ff);
  const auto texture = Gdk::Texture::create_for_pixbuf(pixbuf);
  std::string asked;
  ReaderReadingBackground::setPictureLoader([&](std::string_view name) {
    asked = name;
    return texture;
  });
  desert.set(reader::ReaderBackgroundTexture::boat, theme);
  EXPECT_EQ(asked, "reader_bg_boat");
  EXPECT_EQ(desert.picture(), texture);
  ReaderReadingBackground::setPictureLoader({});
}

} // namespace
