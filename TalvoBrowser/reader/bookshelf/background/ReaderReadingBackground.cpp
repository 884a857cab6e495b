/*
 * Paints a solid colour across the widget and, when the texture has a picture, the picture over
 * it. The constructor and set() decide which picture is held, and drawing only reads it. Pictures
 * come from a replaceable loader or from the program's resources through a cache. Both the loader
 * and the cache are shared by the whole process, and the loader is consulted only when a picture
 * is loaded, so replacing it leaves widgets that already exist as they are.
 */
#include "reader/bookshelf/background/ReaderReadingBackground.h"

#include <map>

#include "app/style/Accessibility.h"
#include "reader/bookshelf/background/ReaderBackgroundFill.h"
#include "resources/TalvoResources.h"
#include "runtime/GLibOwnership.h"

namespace {

// A function-local static is built on first use, so the slot is ready whatever order other statics
// start in.
ReaderReadingBackground::PictureLoader& loaderSlot() {
  static ReaderReadingBackground::PictureLoader loader;
  return loader;
}

GdkRGBA rgba(reader::ReaderColor c) {
  return {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
          static_cast<float>(c.alpha)};
}

} // namespace

ReaderReadingBackground::ReaderReadingBackground(reader::ReaderBackgroundTexture texture, reader::ReaderColor fallbackColor)
    : texture_(texture), fallbackColor_(fallbackColor) {
  set_name("reader.readingBackground");
  setAccessibleHidden(*this, true);
  // Pointer events go to whatever else lies at that point, not to this backdrop.
  set_can_target(false);
  set_hexpand(true);
  set_vexpand(true);
  loadPicture();
}

void ReaderReadingBackground::set(reader::ReaderBackgroundTexture texture, reader::ReaderColor fallbackColor) {
  const bool changed = texture != texture_;
  texture_ = texture;
  fallbackColor_ = fallbackColor;
  if (changed) loadPicture();
  // Redraws even when the texture is the same, since the fallback colour may have changed.
  queue_draw();
}

reader::ReaderColor ReaderReadingBackground::paintedColor() const {
  return texture_ == reader::ReaderBackgroundTexture::followTheme ? fallbackColor_ : reader::fallbackColor(texture_);
}

void ReaderReadingBackground::loadPicture() {
  // Dropped first, so a texture without an asset name does not keep the picture of the one before.
  picture_.reset();
  const auto name = reader::assetName(texture_);
  if (!name) return;
  picture_ = loaderSlot() ? loaderSlot()(*name) : bundledPicture(*name);
}

Glib::RefPtr<Gdk::Texture> ReaderReadingBackground::bundledPicture(std::string_view assetName) {
  // Decoded once per process; a missing one is remembered as missing.
  static std::map<std::string, Glib::RefPtr<Gdk::Texture>, std::less<>> cache;
  // A hit may hold null: that name was tried before and gave no picture.
  if (const auto it = cache.find(assetName); it != cache.end()) return it->second;
  Glib::RefPtr<Gdk::Texture> texture;
  // A ".jpg" that is absent or fails to decode still leaves the ".png" to be tried.
  for (const char* extension : {".jpg", ".png"}) {
    std::string path(pictureFolder);
    path.append("/").append(assetName).append(extension);
    const auto data = resources::bytes(path);
    if (!data) continue;
    // g_bytes_new copies the data, so the texture does not depend on how long the resource buffer
    // lives.
    const auto bytes = runtime::GObjectRef<GBytes>::adopt(g_bytes_new(data->data(), data->size()));
    runtime::GLibError error;
    GdkTexture* loaded = gdk_texture_new_from_bytes(bytes.get(), error.out());
    if (loaded) {
      texture = Glib::wrap(loaded);
      break;
    }
  }
  cache.emplace(std::string(assetName), texture);
  return texture;
}

void ReaderReadingBackground::setPictureLoader(PictureLoader loader) { loaderSlot() = std::move(loader); }

Gtk::SizeRequestMode ReaderReadingBackground::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ReaderReadingBackground::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                            int& natural_baseline) const {
  // Asks for no room of its own, so the picture's pixel size does not push the layout; the expand
  // flags let it take spare space.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void ReaderReadingBackground::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const double width = get_width(), height = get_height();
  if (width <= 0 || height <= 0) return;
  const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  const GdkRGBA colour = rgba(paintedColor());
  gtk_snapshot_append_color(snapshot->gobj(), &colour, &area);
  if (!picture_) return;
  const auto fill = ReaderBackgroundFill::aspectFill(picture_->get_width(), picture_->get_height(), width, height);
  if (fill.scale <= 0) return;
  // The placed picture may overhang the area: a 400 by 200 one in 100 by 100 is laid out 200 wide
  // from x -50, and the clip cuts 50 from both ends.
  gtk_snapshot_push_clip(snapshot->gobj(), &area);
  const graphene_rect_t placed =
      GRAPHENE_RECT_INIT(static_cast<float>(fill.x), static_cast<float>(fill.y),
                         static_cast<float>(picture_->get_width() * fill.scale),
                         static_cast<float>(picture_->get_height() * fill.scale));
  gtk_snapshot_append_texture(snapshot->gobj(), picture_->gobj(), &placed);
  gtk_snapshot_pop(snapshot->gobj());
}
