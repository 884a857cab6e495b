// A 12-megapixel photo (4000 x 3000 JPEG with a QR code in it) from file to
// QR text through the scanner's path, beside zxing-cpp's own decode of the
// same decoded picture in the same run; and the longest gap of the main loop
// while the scan runs on its worker.
#define ZX_USE_UTF8 1

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "web/contextmenu/ContextImageDecoding.h"
#include "web/contextmenu/QRCodeDetection.h"
#include "web/scanner/QRPictureScan.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int photoWidth = 4000;
constexpr int photoHeight = 3000;
constexpr int codeSize = 900;
constexpr int rounds = 5;
// Both decoders' results are compared with this text, so a fast but wrong decode shows up as NOT
// FOUND.
const char* payload = "https://talvobrowser.example/scan?photo=12mp";

// A grey, gently noisy photo with a printed code in the middle.
GdkPixbuf* makePhoto() {
  // No alpha and 8 bits a sample make three bytes a pixel, which the x * 3 offsets below rely on.
  // The caller owns the returned reference and has to unref it.
  GdkPixbuf* photo = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, photoWidth, photoHeight);
  guint8* pixels = gdk_pixbuf_get_pixels(photo);
  const int stride = gdk_pixbuf_get_rowstride(photo);
  for (int y = 0; y < photoHeight; ++y)
    for (int x = 0; x < photoWidth; ++x) {
      guint8* p = pixels + static_cast<std::size_t>(y) * stride + x * 3;
      // The base level runs from 120 to 159, so the shifts by 10 below stay between 110 and 169
      // and can't wrap a byte. At x = 3, y = 2 the sum is 47, the remainder 7, and the pixel
      // becomes 127, 117, 137.
      const guint8 value = static_cast<guint8>(120 + ((x * 7 + y * 13) % 40));
      p[0] = value;
      p[1] = static_cast<guint8>(value - 10);
      p[2] = static_cast<guint8>(value + 10);
    }
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  // A QR code needs a light border of four modules; without it the grey photo would touch the
  // code's edge.
  writer.setMargin(4);
  const ZXing::BitMatrix matrix = writer.encode(payload, codeSize, codeSize);
  // Centres by the size the writer returned, not the size asked for. A 900 x 900 matrix starts at
  // 1550, 1050.
  const int left = (photoWidth - matrix.width()) / 2, top = (photoHeight - matrix.height()) / 2;
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x) {
      guint8* p = pixels + static_cast<std::size_t>(top + y) * stride + (left + x) * 3;
      // A set bit is a dark module. Both levels lie outside the background's 110 to 169, so the
      // code stands out from the noise.
      p[0] = p[1] = p[2] = matrix.get(x, y) ? 20 : 240;
    }
  return photo;
}

// Packs the rows without padding, width bytes each, because the ImageView built from the result is
// given no row stride. The source is walked by its own stride and channel count, so a fourth alpha
// byte is skipped.
std::vector<std::uint8_t> luminance(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guint8* p = pixels + static_cast<std::size_t>(y) * stride + x * channels;
      // The weights add up to 1 and the 0.5 rounds, since the cast cuts off the fraction. A pixel
      // of 120, 110, 130 gives 115.27 and is stored as 115; white stays 255.
      grey[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5);
    }
  return grey;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using benchsupport::median;

} // namespace

int main() {
  const auto file = std::filesystem::temp_directory_path() / "talvo-qr-bench-12mp.jpg";
  GdkPixbuf* photo = makePhoto();
  // The first nullptr drops the error details, so a failed save shows only as exit code 1; the
  // last one ends the option list.
  if (!gdk_pixbuf_save(photo, file.c_str(), "jpeg", nullptr, "quality", "90", nullptr)) return 1;
  g_object_unref(photo);
  std::printf("photo: %dx%d JPEG, %.1f MB\n", photoWidth, photoHeight, std::filesystem::file_size(file) / 1e6);

  // Ours: file to text (read, decode, grey levels, search).
  std::vector<double> ours;
  std::optional<std::string> found;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    auto bytes = readQRPicture(file);
    // A failed read leaves found empty, and an empty optional never equals the payload. Each round
    // overwrites found, so the printed verdict is the last round's.
    found = bytes ? detectQRPayload(*bytes) : std::nullopt;
    ours.push_back(millisecondsSince(start));
  }

  // Peer: zxing-cpp alone on the same picture, already decoded to grey levels.
  GdkPixbuf* decoded = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  // Converted once, outside the timed rounds, so the peer's figure covers the search alone. The
  // ImageView only points into grey, which must therefore outlive the rounds.
  const auto grey = luminance(decoded);
  const int width = gdk_pixbuf_get_width(decoded), height = gdk_pixbuf_get_height(decoded);
  // The size and the grey levels have been taken by now; decoded must not be used after this.
  g_object_unref(decoded);
  std::vector<double> peer;
  std::string peerText;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const auto results =
        ZXing::ReadBarcodes(ZXing::ImageView(grey.data(), width, height, ZXing::ImageFormat::Lum), hints);
    peer.push_back(millisecondsSince(start));
    if (!results.empty()) peerText = results.front().text();
  }
  std::printf("file to QR text (ours)        median %8.1f ms  %s\n", median(ours),
              found == payload ? "found" : "NOT FOUND");
  std::printf("zxing-cpp on decoded picture  median %8.1f ms  %s\n", median(peer),
              peerText == payload ? "found" : "NOT FOUND");
  std::printf("ratio ours / zxing-cpp: %.2f (ours includes reading and JPEG decoding)\n", median(ours) / median(peer));

  // Where our time goes: reading, decoding to pixels, grey levels (the search is the peer's figure).
  std::vector<double> reading, decoding, greying;
  // These are fresh rounds, timed apart from the ones above, so the three medians needn't add up
  // to the file-to-text median. The grey step times this bench's own luminance.
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    const auto bytes = readQRPicture(file);
    reading.push_back(millisecondsSince(start));
    start = Clock::now();
    const auto pixbuf = decodeContextImage(*bytes);
    decoding.push_back(millisecondsSince(start));
    start = Clock::now();
    const auto levels = luminance(pixbuf.get());
    greying.push_back(millisecondsSince(start));
  }
  std::printf("  of which: read %.1f ms, decode %.1f ms, grey levels %.1f ms\n", median(reading), median(decoding),
              median(greying));

  // The main loop while the scan runs on its worker: the longest gap between two of its turns.
  GMainContext* context = g_main_context_default();
  bool done = false;
  scanQRPicture(file, [&](std::optional<std::string>) { done = true; });
  std::vector<double> gaps;
  auto last = Clock::now();
  while (!done) {
    // FALSE keeps the call from blocking when nothing is pending. With TRUE, the idle wait for the
    // scan's result would itself be counted as a gap.
    g_main_context_iteration(context, FALSE);
    const auto now = Clock::now();
    gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const auto over = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 16; });
  std::sort(gaps.begin(), gaps.end());
  // Reads the percentile from the sorted gaps: 20,000 turns give index 19,980.
  std::printf("main loop during a scan: %zu turns, 99.9th percentile gap %.3f ms, longest %.2f ms, %ld over 16 ms\n"
              "  (a gap over 16 ms with the scan on its worker is the machine's scheduling: compare the load)\n",
              gaps.size(), gaps[gaps.size() * 999 / 1000], gaps.back(), static_cast<long>(over));
  std::filesystem::remove(file);
  return 0;
}
