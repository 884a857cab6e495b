#include "app/images/LimitedImageDecoding.h"

#include <algorithm>

namespace {

struct SizeCheck {
  ImageSizeLimit limit;
  bool refused = false;
};

void checkSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (check->limit.allows(width, height)) return;
  check->refused = true;
  // A size of zero makes the image module stop before it allocates anything.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// Written in pieces so no further data is handed to the module once the
// header has been refused.
constexpr std::size_t writeChunkBytes = 4096;

} // namespace

bool ImageSizeLimit::allows(int width, int height) const {
  if (width <= 0 || height <= 0) return false;
  if (maximumSide > 0 && (width > maximumSide || height > maximumSide)) return false;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return maximumPixels == 0 || pixels <= maximumPixels;
}

runtime::GObjectRef<GdkPixbuf> decodeImageWithinLimit(std::string_view bytes, ImageSizeLimit limit) {
  return decodeImageTellingLimit(bytes, limit).image;
}

LimitedImage decodeImageTellingLimit(std::string_view bytes, ImageSizeLimit limit) {
  if (bytes.empty()) return {};
  auto loader = runtime::GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  SizeCheck check{limit};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(checkSize), &check);
  bool written = true;
  for (std::size_t at = 0; written && !check.refused && at < bytes.size(); at += writeChunkBytes) {
    const std::size_t length = std::min(writeChunkBytes, bytes.size() - at);
    written =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data() + at), length, nullptr);
  }
  // Closing is needed in every case; a truncated image fails here.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  g_signal_handlers_disconnect_by_data(loader.get(), &check);
  if (check.refused) return {{}, true};
  if (!written || !closed) return {{}, false};
  return {runtime::GObjectRef<GdkPixbuf>::retain(gdk_pixbuf_loader_get_pixbuf(loader.get())), false};
}
