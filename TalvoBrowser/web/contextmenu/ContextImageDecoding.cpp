#include "web/contextmenu/ContextImageDecoding.h"

namespace {

struct SizeCheck {
  std::uint64_t maximumPixels = 0;
  bool tooLarge = false;
};

void checkSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= check->maximumPixels) return;
  check->tooLarge = true;
  // A size of zero makes the image module stop before it allocates anything.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

} // namespace

sorvane::GObjectRef<GdkPixbuf> decodeContextImage(std::string_view bytes, std::uint64_t maximumPixels) {
  if (bytes.empty()) return {};
  auto loader = sorvane::GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  SizeCheck check{maximumPixels};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(checkSize), &check);
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), nullptr);
  // Closing is needed in every case; a truncated image fails here.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  g_signal_handlers_disconnect_by_data(loader.get(), &check);
  if (!written || !closed || check.tooLarge) return {};
  return sorvane::GObjectRef<GdkPixbuf>::retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}
