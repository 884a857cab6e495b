/*
 * Makes the now-playing cover and stores it as a PNG file. The picture is drawn on a Cairo image
 * surface, copied into a GdkPixbuf and compressed from there. If the cover cannot be drawn or
 * encoded, a plain book glyph takes its place. The file name comes from the cover index and title,
 * so the same pair leads to the same file.
 */
#include "readaloud/nowplaying/ReaderNowPlayingArtwork.h"

#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdint>
#include <memory>

namespace readaloud {

namespace {

struct Rgb {
  double red, green, blue;
};

constexpr Rgb coverBackground{0.13, 0.12, 0.24};
constexpr Rgb fallbackBackground{0.24, 0.2, 0.65};
// The generated cover sits at 96 x 128 points in a 164 x 164 frame, drawn at three pixels a point.
constexpr double pixelsPerPoint = 3;
constexpr double coverWidthPoints = 96;
constexpr double coverHeightPoints = 128;
// The fallback's book glyph: the rectangle it fills in the 300 x 300 square.
constexpr double glyphX = 60, glyphY = 70, glyphWidth = 180, glyphHeight = 160;
// Half of the 64 hex digits of a SHA-256, which is 128 bits: a shorter name with clashes still out
// of practical reach.
constexpr std::size_t hashedNameLength = 32;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void fill(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue); }

// PNG at zlib's fastest level: a cover is written at every change of book, and
// cairo's own writer spends most of the time compressing.
constexpr const char* pngCompression = "1";

// Reads the surface's memory directly, so callers flush it first. An empty string means failure.
std::string encode(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // The loop below ignores the top byte of each pixel, which is right for RGB24; a format with
  // alpha would need more work.
  if (!data || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) return {};
  const auto pixbuf =
      runtime::GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  if (!pixbuf) return {};
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < height; ++y) {
    // Rows are found by each library's own stride because rows can be padded: five 3-byte pixels
    // fill 15 bytes, but the row can take 16.
    const auto* source = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    guchar* target = pixels + static_cast<std::ptrdiff_t>(y) * rowstride;
    // The shifts work on the value, whatever the machine's byte order: 0x00112233 is written as
    // 11, 22, 33.
    for (int x = 0; x < width; ++x) {
      // Cairo keeps a pixel as one native 32-bit word, 0xXXRRGGBB.
      const std::uint32_t pixel = source[x];
      *target++ = static_cast<guchar>(pixel >> 16);
      *target++ = static_cast<guchar>(pixel >> 8);
      *target++ = static_cast<guchar>(pixel);
    }
  }
  runtime::GLibText buffer;
  gsize size = 0;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), buffer.out(), &size, "png", nullptr, "compression",
                                               pngCompression, nullptr);
  // The size is passed along because PNG data contains zero bytes, where a C string would end.
  return saved ? std::string(buffer.get(), size) : std::string();
}

void drawCover(cairo_t* cr, int coverIndex, const std::string& title, double size) {
  fill(cr, coverBackground);
  cairo_paint(cr);
  cairo_save(cr);
  // Centres the cover. It measures 288 x 384 pixels, so a 492-pixel frame leaves 102 at the sides
  // and 54 above and below. The margins are in pixels, hence the move before the scaling.
  cairo_translate(cr, (size - coverWidthPoints * pixelsPerPoint) / 2, (size - coverHeightPoints * pixelsPerPoint) / 2);
  cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
  drawReaderBookCover(
      cr, ReaderBookCoverDrawing{.title = title, .index = coverIndex, .usesWindowLayout = false, .fontFamily = {}},
      coverWidthPoints, coverHeightPoints);
  cairo_restore(cr);
}

void drawGlyph(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  const double half = glyphWidth / 2;
  // With a width of 180 the gap is 6, so the pages run from 60 to 144 and from 156 to 240, with a
  // 12-pixel spine between them.
  const double gap = glyphWidth / 30;
  // Two pages of an open book meeting at the middle.
  cairo_rectangle(cr, glyphX, glyphY, half - gap, glyphHeight);
  cairo_rectangle(cr, glyphX + half + gap, glyphY, half - gap, glyphHeight);
  cairo_fill(cr);
}

} // namespace

std::string ReaderNowPlayingArtwork::fileName(int coverIndex, const std::string& title) {
  // The newline keeps index 1 with title "2x" apart from index 12 with title "x". Hashing keeps
  // slashes and other awkward characters of a title out of the file name.
  const std::string key = std::to_string(coverIndex) + '\n' + title;
  const runtime::GLibText digest(
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.data(), static_cast<gssize>(key.size())));
  return "cover-" + digest.str().substr(0, hashedNameLength) + ".png";
}

std::string ReaderNowPlayingArtwork::fallbackPng() {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, fallbackPixels, fallbackPixels),
                  cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
  Context cr(cairo_create(surface.get()), cairo_destroy);
  fill(cr.get(), fallbackBackground);
  cairo_paint(cr.get());
  drawGlyph(cr.get());
  cairo_surface_flush(surface.get());
  return encode(surface.get());
}

std::string ReaderNowPlayingArtwork::png(int coverIndex, const std::string& title) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, coverPixels, coverPixels), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fallbackPng();
  Context cr(cairo_create(surface.get()), cairo_destroy);
  drawCover(cr.get(), coverIndex < 0 ? 0 : coverIndex, title, coverPixels);
  // Cairo remembers a drawing error in the context, so one check after the drawing is enough.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return fallbackPng();
  cairo_surface_flush(surface.get());
  std::string bytes = encode(surface.get());
  return bytes.empty() ? fallbackPng() : bytes;
}

std::optional<std::filesystem::path> ReaderNowPlayingArtwork::write(const std::filesystem::path& folder, int coverIndex,
                                                                    const std::string& title) {
  const std::string bytes = png(coverIndex, title);
  // Empty only when the fallback failed as well. Nothing is written then, and no path is returned.
  if (bytes.empty()) return std::nullopt;
  const auto path = folder / fileName(coverIndex, title);
  if (!runtime::writeFileAtomically(path, bytes)) {
    g_warning("now playing: cannot write the cover");
    return std::nullopt;
  }
  return path;
}

} // namespace readaloud
