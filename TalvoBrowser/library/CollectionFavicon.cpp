/*
 * Draws one fixed-size tile that holds either a page's icon or a monogram, choosing between them
 * at paint time by whether the delayed load has an image. Mapping the widget starts the load and
 * unmapping stops it, so the work follows what is on screen. New values, a colour scheme change
 * and the load's own callback ask for a redraw instead of painting, which leaves snapshot_vfunc as
 * the place where state becomes pixels.
 */
#include "library/CollectionFavicon.h"

#include "library/LibraryRowRules.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr double shadowOpacity = 0.12;
constexpr double shadowRadius = 8;
constexpr double shadowOffsetY = 2;

using favicontile::gdkColor;

} // namespace

// The load copies its wait from services, so services must stay declared before load in the class.
CollectionFavicon::CollectionFavicon(Values values, Services given)
    : Glib::ObjectBase("CollectionFavicon"), shown(std::move(values)),
      services(withSharedFaviconStore(std::move(given))),
      load({.delay = loadDelay, .wait = services.wait, .changed = [this] { queue_draw(); }}) {
  set_name("collection.favicon");
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  monogramText = LibraryMonogram::monogram(shown.title, shown.address);
  // Colours are resolved while painting, so a redraw is enough here. The handler captures this
  // while the monitor is shared, which is why the connection is held in a member.
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { queue_draw(); });
  signal_map().connect([this] { startLoad(); });
  signal_unmap().connect([this] { load.stop(); });
}

CollectionFavicon::~CollectionFavicon() = default;

void CollectionFavicon::update(Values values) {
  // Compare before the move below overwrites the old page.
  const bool samePage = values.pageURL == shown.pageURL;
  shown = std::move(values);
  monogramText = LibraryMonogram::monogram(shown.title, shown.address);
  // An unmapped tile only drops its old load, and the map handler starts the new one later. A
  // change of title alone keeps the icon.
  if (!samePage && get_mapped())
    startLoad();
  else if (!samePage)
    load.stop();
  queue_draw();
}

void CollectionFavicon::startLoad() {
  if (shown.pageURL)
    load.start(*shown.pageURL, services.favicon);
  else
    load.stop();
  queue_draw();
}

Gtk::SizeRequestMode CollectionFavicon::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void CollectionFavicon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                      int& natural_baseline) const {
  minimum = natural = static_cast<int>(LibraryRowMetrics::tileSize);
  // In GTK, -1 means the widget has no baseline.
  minimum_baseline = natural_baseline = -1;
}

void CollectionFavicon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  auto* snap = snapshot->gobj();
  const auto size = static_cast<float>(LibraryRowMetrics::tileSize);
  // Centres the tile in the space given: a width of 60 leaves 7 on the left.
  const auto left = static_cast<float>((get_width() - size) / 2);
  const auto top = static_cast<float>((get_height() - size) / 2);
  graphene_rect_t tile = GRAPHENE_RECT_INIT(left, top, size, size);
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &tile, static_cast<float>(LibraryRowMetrics::tileCornerRadius));
  const GdkRGBA shadow{0, 0, 0, static_cast<float>(shadowOpacity)};
  // The shadow lies outside the rounded shape, so it must be drawn before the clip is pushed or it
  // would be cut away.
  gtk_snapshot_append_outset_shadow(snap, &rounded, &shadow, 0, static_cast<float>(shadowOffsetY), 0,
                                    static_cast<float>(shadowRadius));

  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const GdkRGBA background = gdkColor(TalvoPalette::control.resolved(scheme));
  gtk_snapshot_push_rounded_clip(snap, &rounded);
  gtk_snapshot_append_color(snap, &background, &tile);
  if (load.image()) {
    favicontile::appendImage(snap, load.image(), tile);
  } else {
    const auto color = LibraryMonogram::color(shown.address).value_or(TalvoPalette::text.resolved(scheme));
    // The text gets 46 - 2 * 4 = 38 points of room.
    favicontile::appendMonogram(*this, snap,
                                {.text = monogramText,
                                 .fontSize = LibraryMonogram::fontSize(monogramText),
                                 .room = size - 2 * LibraryMonogram::inset,
                                 .minimumScale = LibraryMonogram::minimumScale,
                                 .color = gdkColor(color)},
                                tile);
  }
  // Balances the rounded clip pushed above.
  gtk_snapshot_pop(snap);
}
