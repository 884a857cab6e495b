/*
 * Loads a page's icon after a delay and draws either an icon or a text monogram into a square.
 * start waits, asks the lookup for bytes, decodes them in the background, stores the texture and
 * reports through changed. Each start or stop raises currentRun, and the later steps compare it
 * with the number they were given, so a late answer cannot replace a newer page's icon. The
 * drawing helpers keep no state of their own.
 */
#include "home/FaviconTile.h"

#include <algorithm>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "home/HomeShortcutIcon.h"
#include "runtime/BackgroundWork.h"

DelayedFaviconLoad::DelayedFaviconLoad(Inputs given) : inputs(std::move(given)) {
  if (!inputs.wait) inputs.wait = runtime::runAfter;
}

// The wait, lookup and decode callbacks capture this object, and they are guarded by the token
// ended here.
DelayedFaviconLoad::~DelayedFaviconLoad() { lifetime.end(); }

// Fills only the callbacks left empty, so a caller can replace one and keep the shared store for
// the other.
FaviconTileServices withSharedFaviconStore(FaviconTileServices services) {
  if (!services.favicon) {
    services.favicon = [](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
      HomeFaviconStore::shared().favicon(page, std::move(completion));
    };
  }
  if (!services.fetchFavicon) {
    services.fetchFavicon = [](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
      HomeFaviconStore::shared().fetchFavicon(page, std::move(completion));
    };
  }
  return services;
}

void DelayedFaviconLoad::stop() {
  // Cancelling the wait does not reach a lookup or decode already under way; the new number does,
  // since their answers no longer match it.
  ++currentRun;
  pendingWait.cancel();
  const bool hadImage = static_cast<bool>(image_);
  image_.reset();
  if (hadImage && inputs.changed) inputs.changed();
}

void DelayedFaviconLoad::start(const foundation::URL& page, Lookup lookup) {
  stop();
  // Read after stop has raised it. If page A got run 5 and B then gets 6, bytes for A still carry
  // 5 and are ignored.
  const std::uint64_t run = currentRun;
  pendingWait = inputs.wait(inputs.delay, lifetime.guard([this, run, page, lookup = std::move(lookup)] {
    if (run == currentRun) ask(run, page, lookup);
  }));
}

void DelayedFaviconLoad::ask(std::uint64_t run, const foundation::URL& page, const Lookup& lookup) {
  ++requests_;
  lookup(page, lifetime.guard([this, run](std::optional<std::string> bytes) {
    if (!bytes || run != currentRun) return;
    // Shared so that the background closure keeps the bytes alive and copying it does not copy
    // them.
    auto data = std::make_shared<std::string>(std::move(*bytes));
    runtime::runInBackground(
        [data] {
          return decodeImageWithinLimit(*data, ImageSizeLimit{.maximumSide = HomeFaviconStore::maximumIconSide});
        },
        lifetime.guard([this, run](runtime::GObjectRef<GdkPixbuf> pixbuf) {
          // Bytes that are no image leave the monogram.
          if (!pixbuf || run != currentRun) return;
          // The new texture comes with a reference of its own, which the wrapper takes over.
          image_ = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
          if (inputs.changed) inputs.changed();
        }));
  }));
}

namespace favicontile {

// Red, green and blue are scaled from 0–255 to 0–1, so 255 becomes 1; alpha is passed on unscaled.
GdkRGBA gdkColor(const palvik::Rgba& color) {
  return GdkRGBA{color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f, static_cast<float>(color.alpha)};
}

void appendImage(GtkSnapshot* snapshot, const Glib::RefPtr<Gdk::Texture>& image, const graphene_rect_t& square) {
  // The fitted frame is relative to the square's corner, so the origin is added below.
  const auto frame = HomeShortcutIconLayout::fittedImage(image->get_width(), image->get_height(), square.size.width);
  graphene_rect_t area =
      GRAPHENE_RECT_INIT(square.origin.x + static_cast<float>(frame.x), square.origin.y + static_cast<float>(frame.y),
                         static_cast<float>(frame.width), static_cast<float>(frame.height));
  gtk_snapshot_append_texture(snapshot, image->gobj(), &area);
}

void appendMonogram(Gtk::Widget& widget, GtkSnapshot* snapshot, const Monogram& monogram,
                    const graphene_rect_t& square) {
  if (monogram.text.empty()) return;
  auto layout = widget.create_pango_layout(monogram.text);
  Pango::FontDescription font = widget.get_pango_context()->get_font_description();
  font.set_weight(Pango::Weight::HEAVY);
  // An absolute size is in device units, so the screen's font resolution does not change it.
  font.set_absolute_size(monogram.fontSize * PANGO_SCALE);
  layout->set_font_description(font);
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  if (textWidth > monogram.room && textWidth > 0) {
    // Shrinks the text to the room, but not below minimumScale. With room 40 and minimum 0.5, text
    // 50 wide is scaled by 0.8; text 100 wide would need 0.4, gets 0.5 and is shortened with an
    // ellipsis.
    const double factor = std::max(monogram.minimumScale, monogram.room / textWidth);
    font.set_absolute_size(monogram.fontSize * factor * PANGO_SCALE);
    layout->set_font_description(font);
    layout->set_width(static_cast<int>(monogram.room * PANGO_SCALE));
    layout->set_ellipsize(Pango::EllipsizeMode::END);
    // Measured again because the centring below needs the size after shrinking.
    layout->get_pixel_size(textWidth, textHeight);
  }
  graphene_point_t origin = GRAPHENE_POINT_INIT(square.origin.x + (square.size.width - textWidth) / 2,
                                                square.origin.y + (square.size.height - textHeight) / 2);
  gtk_snapshot_save(snapshot);
  gtk_snapshot_translate(snapshot, &origin);
  gtk_snapshot_append_layout(snapshot, layout->gobj(), &monogram.color);
  gtk_snapshot_restore(snapshot);
}

} // namespace favicontile
