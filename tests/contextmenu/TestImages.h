/*
 * Hands out whole encoded image files as byte strings, so tests need no picture files on disk. The
 * plain ones come from the shared support helper; a QR code is drawn pixel by pixel into a pixbuf
 * and then encoded.
 */
#pragma once
// Images made in the test: plain colours and QR codes.
#define ZX_USE_UTF8 1

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

#include "support/TestImages.h"

namespace testimages {

inline std::string plainPNG(int width = 40, int height = 30) { return testsupport::plainImage(width, height); }
inline std::string jpeg(int width, int height) { return testsupport::plainImage(width, height, 0xcc6633ff, "jpeg"); }

inline std::string qrPNG(const std::string& text, int size = 240) {
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(4);
  const ZXing::BitMatrix matrix = writer.encode(text, size, size);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, matrix.width(), matrix.height());
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // A pixbuf row may be padded at its end, so rows lie stride bytes apart: pixel (2, 1) starts at
  // stride + 6.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < matrix.height(); ++y) {
    for (int x = 0; x < matrix.width(); ++x) {
      const guint8 value = matrix.get(x, y) ? 0 : 255;
      guint8* pixel = pixels + y * stride + x * 3;
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
  std::string png = testsupport::encodedPixbuf(pixbuf);
  g_object_unref(pixbuf);
  return png;
}

} // namespace testimages
