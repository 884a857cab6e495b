#include "reader/bookshelf/covers/ReaderBookCoverImages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>

#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {

using OwnedPixbuf = runtime::GObjectRef<GdkPixbuf>;

// Worker thread: the picture at most maximumPixelHeight tall, never scaled up.
OwnedPixbuf decodeCover(const std::string& file) {
  int width = 0, height = 0;
  if (!gdk_pixbuf_get_file_info(file.c_str(), &width, &height) || width <= 0 || height <= 0) return {};
  if (static_cast<std::int64_t>(width) * height > ReaderBookCoverImages::maximumSourcePixels) return {};
  const int targetHeight = std::min(height, ReaderBookCoverImages::maximumPixelHeight);
  const int targetWidth = std::max(1, static_cast<int>(static_cast<std::int64_t>(width) * targetHeight / height));
  runtime::GLibError error;
  return OwnedPixbuf::adopt(
      gdk_pixbuf_new_from_file_at_scale(file.c_str(), targetWidth, targetHeight, FALSE, error.out()));
}

} // namespace

ReaderBookCoverImages& ReaderBookCoverImages::shared() {
  static auto* images = new ReaderBookCoverImages(); // lives as long as the process's widgets
  return *images;
}

Glib::RefPtr<Gdk::Texture> ReaderBookCoverImages::image(const std::filesystem::path& file) {
  const std::string key = file.string();
  if (const auto found = settled.find(key); found != settled.end()) return found->second;
  if (!decoding.insert(key).second) return {};
  runtime::runInBackground([key] { return decodeCover(key); },
                           [this, key](OwnedPixbuf pixbuf) {
                             decoding.erase(key);
                             Glib::RefPtr<Gdk::Texture> texture;
                             if (pixbuf) texture = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
                             settled[key] = texture;
                             loaded.emit(key);
                           });
  return {};
}
