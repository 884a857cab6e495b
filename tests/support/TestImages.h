#pragma once
// Images made in the test: one plain colour, encoded as gdk-pixbuf writes it.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace testsupport {

inline std::string encodedPixbuf(GdkPixbuf* pixbuf, const char* format = "png") {
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// "png" keeps an alpha channel; "jpeg" has none.
inline std::string plainImage(int width, int height, guint32 rgba = 0x3366ccff, const char* format = "png") {
  const bool alpha = std::string(format) != "jpeg";
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  std::string bytes = encodedPixbuf(pixbuf, format);
  g_object_unref(pixbuf);
  return bytes;
}

} // namespace testsupport
