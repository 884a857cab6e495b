#include "library/CollectionFavicon.h"

#include <algorithm>
#include <memory>

#include "app/images/LimitedImageDecoding.h"
#include "home/HomeShortcutIcon.h"
#include "library/LibraryRowRules.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"
#include "runtime/BackgroundWork.h"

namespace {

constexpr double shadowOpacity = 0.12;
constexpr double shadowRadius = 8;
constexpr double shadowOffsetY = 2;

GdkRGBA gdkColor(const palvik::Rgba& color) {
  return GdkRGBA{color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f, static_cast<float>(color.alpha)};
}

} // namespace

CollectionFavicon::CollectionFavicon(Values values, Services given)
    : Glib::ObjectBase("CollectionFavicon"), shown(std::move(values)), services(std::move(given)) {
  set_name("collection.favicon");
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  if (!services.favicon) {
    services.favicon = [](const foundation::URL& page, HomeFaviconStore::IconCompletion completion) {
      HomeFaviconStore::shared().favicon(page, std::move(completion));
    };
  }
  if (!services.wait) services.wait = runtime::runAfter;
  monogramText = LibraryMonogram::monogram(shown.title, shown.address);
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { queue_draw(); });
  signal_map().connect([this] { startLoad(); });
  signal_unmap().connect([this] { stopLoad(); });
}

CollectionFavicon::~CollectionFavicon() {
  lifetime.end();
  schemeChanged.disconnect();
}

void CollectionFavicon::update(Values values) {
  const bool samePage = values.pageURL == shown.pageURL;
  shown = std::move(values);
  monogramText = LibraryMonogram::monogram(shown.title, shown.address);
  if (!samePage && get_mapped()) startLoad();
  else if (!samePage) stopLoad();
  queue_draw();
}

void CollectionFavicon::stopLoad() {
  ++currentRun;
  pendingWait.cancel();
  image.reset();
}

void CollectionFavicon::startLoad() {
  stopLoad();
  queue_draw();
  if (!shown.pageURL) return;
  const std::uint64_t run = currentRun;
  pendingWait = services.wait(loadDelay, lifetime.guard([this, run] {
    if (run == currentRun) ask(run);
  }));
}

void CollectionFavicon::ask(std::uint64_t run) {
  ++requests;
  services.favicon(*shown.pageURL, lifetime.guard([this, run](std::optional<std::string> bytes) {
    if (!bytes || run != currentRun) return;
    auto data = std::make_shared<std::string>(std::move(*bytes));
    runtime::runInBackground(
        [data] {
          return decodeImageWithinLimit(*data, ImageSizeLimit{.maximumSide = HomeFaviconStore::maximumIconSide});
        },
        lifetime.guard([this, run](sorvane::GObjectRef<GdkPixbuf> pixbuf) {
          // Bytes that are no image leave the monogram.
          if (!pixbuf || run != currentRun) return;
          image = Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
          queue_draw();
        }));
  }));
}

Gtk::SizeRequestMode CollectionFavicon::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void CollectionFavicon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                     int& natural_baseline) const {
  minimum = natural = static_cast<int>(LibraryRowMetrics::tileSize);
  minimum_baseline = natural_baseline = -1;
}

void CollectionFavicon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  auto* snap = snapshot->gobj();
  const auto size = static_cast<float>(LibraryRowMetrics::tileSize);
  const auto left = static_cast<float>((get_width() - size) / 2);
  const auto top = static_cast<float>((get_height() - size) / 2);
  graphene_rect_t tile = GRAPHENE_RECT_INIT(left, top, size, size);
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &tile, static_cast<float>(LibraryRowMetrics::tileCornerRadius));
  const GdkRGBA shadow{0, 0, 0, static_cast<float>(shadowOpacity)};
  gtk_snapshot_append_outset_shadow(snap, &rounded, &shadow, 0, static_cast<float>(shadowOffsetY), 0,
                                    static_cast<float>(shadowRadius));

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const GdkRGBA background = gdkColor(TalvoPalette::control.resolved(scheme));
  gtk_snapshot_push_rounded_clip(snap, &rounded);
  gtk_snapshot_append_color(snap, &background, &tile);
  if (image) {
    const auto frame = HomeShortcutIconLayout::fittedImage(image->get_width(), image->get_height(), size);
    graphene_rect_t area = GRAPHENE_RECT_INIT(left + static_cast<float>(frame.x), top + static_cast<float>(frame.y),
                                              static_cast<float>(frame.width), static_cast<float>(frame.height));
    gtk_snapshot_append_texture(snap, image->gobj(), &area);
  } else if (!monogramText.empty()) {
    // Plain text, never markup: a title may hold "<b>&".
    auto layout = create_pango_layout(monogramText);
    Pango::FontDescription font = get_pango_context()->get_font_description();
    font.set_weight(Pango::Weight::HEAVY);
    const double fontSize = LibraryMonogram::fontSize(monogramText);
    font.set_absolute_size(fontSize * PANGO_SCALE);
    layout->set_font_description(font);
    const double room = size - 2 * LibraryMonogram::inset;
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    if (textWidth > room) {
      const double factor = std::max(LibraryMonogram::minimumScale, room / textWidth);
      font.set_absolute_size(fontSize * factor * PANGO_SCALE);
      layout->set_font_description(font);
      layout->set_width(static_cast<int>(room * PANGO_SCALE));
      layout->set_ellipsize(Pango::EllipsizeMode::END);
      layout->get_pixel_size(textWidth, textHeight);
    }
    const auto color = LibraryMonogram::color(shown.address).value_or(TalvoPalette::text.resolved(scheme));
    const GdkRGBA foreground = gdkColor(color);
    graphene_point_t origin = GRAPHENE_POINT_INIT(left + (size - textWidth) / 2, top + (size - textHeight) / 2);
    gtk_snapshot_save(snap);
    gtk_snapshot_translate(snap, &origin);
    gtk_snapshot_append_layout(snap, layout->gobj(), &foreground);
    gtk_snapshot_restore(snap);
  }
  gtk_snapshot_pop(snap);
}
