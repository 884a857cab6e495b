#include "web/contextmenu/ContextImageDecoding.h"

sorvane::GObjectRef<GdkPixbuf> decodeContextImage(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto loader = sorvane::GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), nullptr);
  // Closing is needed in every case; a truncated image fails here.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return {};
  return sorvane::GObjectRef<GdkPixbuf>::retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}
