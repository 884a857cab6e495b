/*
 * Hands out cover textures by path, decoding on a worker the first time a path is asked for. A
 * path moves from unknown to decoding to settled, where a null texture records a failure. A caller
 * that gets nothing waits for loaded and asks again. Settled entries are not dropped, so a file
 * that changes or appears later is not read again.
 */
#include "reader/bookshelf/covers/ReaderBookCoverImages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/GLibOwnership.h"

namespace {

using OwnedPixbuf = runtime::GObjectRef<GdkPixbuf>;

// Worker thread: the picture at most maximumPixelHeight tall, never scaled up.
// A cover comes from a book's own files, so it is decoded within the limit.
OwnedPixbuf decodeCover(const std::string& file) {
  const auto bytes = runtime::readWholeFile(file, ReaderBookCoverImages::maximumSourceBytes);
  if (!bytes) return {};
  auto pixbuf = decodeImageWithinLimit(
      *bytes, ImageSizeLimit{.maximumPixels = static_cast<std::uint64_t>(ReaderBookCoverImages::maximumSourcePixels)});
  if (!pixbuf) return {};
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  if (height <= ReaderBookCoverImages::maximumPixelHeight) return pixbuf;
  const int targetHeight = ReaderBookCoverImages::maximumPixelHeight;
  // A 1000×1440 picture becomes 500×720; a 1×1440 one would come to width 0 and is raised to 1, as
  // the scaler needs a positive width.
  const int targetWidth = std::max(1, static_cast<int>(static_cast<std::int64_t>(width) * targetHeight / height));
  return OwnedPixbuf::adopt(gdk_pixbuf_scale_simple(pixbuf.get(), targetWidth, targetHeight, GDK_INTERP_BILINEAR));
}

} // namespace

ReaderBookCoverImages& ReaderBookCoverImages::shared() {
  static auto* images = new ReaderBookCoverImages(); // lives as long as the process's widgets
  return *images;
}

Glib::RefPtr<Gdk::Texture> ReaderBookCoverImages::image(const std::filesystem::path& file) {
  const std::string key = file.string();
  if (const auto found = settled.find(key); found != settled.end()) return found->second;
  // insert reports false while a job for this path is running, so repeated requests do not start a
  // second one.
  if (!decoding.insert(key).second) return {};
  runtime::runInBackground([key] { return decodeCover(key); },
                           [this, key](OwnedPixbuf pixbuf) {
                             decoding.erase(key);
                             Glib::RefPtr<Gdk::Texture> texture;
                             if (pixbuf) texture = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
                             // Stored before the signal goes out, so a handler that calls image()
                             // at once gets the result.
                             settled[key] = texture;
                             loaded.emit(key);
                           });
  return {};
}
