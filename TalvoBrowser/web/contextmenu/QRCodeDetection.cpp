// zxing-cpp 1.4 returns text as UTF-8 only with this switch.
#define ZX_USE_UTF8 1

#include "web/contextmenu/QRCodeDetection.h"

#include <ZXing/ReadBarcode.h>

#include <vector>

#include "foundation/AsciiText.h"
#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"
#include "web/contextmenu/ContextImageDecoding.h"

namespace {

// Grey levels with transparent parts laid over white, as a page shows them.
std::vector<std::uint8_t> luminance(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  // Widened before multiplying, so that a large picture cannot overflow int.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are found by the stride, not by width times channels, because a pixbuf may pad the end
    // of a row.
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guint8* pixel = row + static_cast<std::size_t>(x) * channels;
      // The three weights add up to 1, so the result stays within 0 to 255.
      double value = 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2];
      if (hasAlpha) {
        const double alpha = pixel[3] / 255.0;
        // A black pixel with alpha 0 becomes 255 (white), and one with alpha 128 becomes 127.
        value = value * alpha + 255.0 * (1 - alpha);
      }
      // Adding 0.5 makes the cast round to the nearest level; at most 255.5 is cut to 255, so it
      // still fits a byte.
      grey[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(value + 0.5);
    }
  }
  return grey;
}

} // namespace

std::optional<std::string> detectQRPayload(std::string_view imageBytes) {
  const auto pixbuf = decodeContextImage(imageBytes);
  if (!pixbuf) return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  // luminance reads three one-byte colour samples a pixel without checking, so any other layout
  // has to be turned away here.
  if (width <= 0 || height <= 0 || gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) < 3) {
    return std::nullopt;
  }
  const auto grey = luminance(pixbuf.get());
  return detectQRPayloadInGrey(grey, width, height);
}

std::optional<std::string> detectQRPayloadInGrey(std::span<const std::uint8_t> grey, int width, int height) {
  // The view below gets only a pointer and the two sizes, so this is the one place where a buffer
  // that is too short is caught. A 100 by 50 picture needs at least 5000 bytes.
  if (width <= 0 || height <= 0 || grey.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return std::nullopt;
  ZXing::ImageView view(grey.data(), width, height, ZXing::ImageFormat::Lum);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  const auto results = ZXing::ReadBarcodes(view, hints);
  // Invalid results are passed over, but the first valid one ends the loop either way: with its
  // untrimmed text, or with none when that text is blank, even if another code follows.
  for (const auto& result : results) {
    if (!result.isValid()) continue;
    // A code without text is no answer; the first readable code decides.
    if (foundation::trimmingCharacters(result.text(), foundation::asciiWhiteSpace).empty()) return std::nullopt;
    return result.text();
  }
  return std::nullopt;
}

std::optional<std::string> detectQRCode(std::string_view imageBytes) {
  auto payload = detectQRPayload(imageBytes);
  if (!payload) return std::nullopt;
  return std::string(foundation::trimmingCharacters(*payload, foundation::asciiWhiteSpace));
}

void detectQRText(std::optional<std::string> imageBytes, std::function<void(std::optional<std::string>)> completion,
                  runtime::Cancellable cancellable) {
  if (!imageBytes) {
    // No worker is needed without bytes, but the answer still goes through the main loop, as it
    // does after a detection. Cancellation is checked when the task runs, so cancelling after this
    // call still counts.
    runtime::postToMainLoop([completion = std::move(completion), cancellable] {
      if (!cancellable.isCancelled()) completion(std::nullopt);
    });
    return;
  }
  // The bytes move into the task, which then owns them however soon the caller returns.
  runtime::runInBackground([bytes = std::move(*imageBytes)] { return detectQRCode(bytes); }, std::move(completion),
                           std::move(cancellable));
}
