/*
 * Works out the sizes and colours of the icon and draws it in layers: shadow, disc, then the
 * favicon or monogram clipped to a rounded square. The values in `shown` drive everything:
 * startLoad() turns their address into a delayed load, and update() replaces them. The load's
 * callback, a scheme change and new values just queue a redraw; snapshot_vfunc() then reads
 * `shown`, the load and the current scheme afresh. Nothing drawn is kept between frames, so a
 * change only has to reach one of those sources and queue a draw, plus a resize when outerSize
 * differs.
 */
#include "home/HomeShortcutIcon.h"

#include <algorithm>
#include <memory>

#include "home/HomeShortcut.h"
#include "palvik/ColorSchemeMonitor.h"

namespace {

constexpr double darkDiscWhite = 0.96;

using favicontile::gdkColor;

} // namespace

double HomeShortcutIconLayout::cornerRadius(double imageSize) {
  return imageSize * referenceCornerRadius / referenceImageSize;
}

// Counts grapheme clusters, not bytes, so one accented letter or emoji still gets the large size.
// An image of 17 gives 17 * 20 / 34 = 10 for one character and 17 * 14 / 34 = 7 for more.
double HomeShortcutIconLayout::monogramFontSize(const std::string& monogram, double imageSize) {
  const double reference =
      graphemeCount(monogram) > 1 ? referenceSeveralCharactersFontSize : referenceSingleCharacterFontSize;
  return imageSize * reference / referenceImageSize;
}

GdkRGBA HomeShortcutIconLayout::discColor(palvik::ColorScheme scheme) {
  const float white = scheme == palvik::ColorScheme::dark ? static_cast<float>(darkDiscWhite) : 1.0f;
  return GdkRGBA{white, white, white, 1.0f};
}

HomeShortcutIconLayout::Frame HomeShortcutIconLayout::fittedImage(double imageWidth, double imageHeight,
                                                                  double imageSize) {
  // An image without a size would divide by zero below, so it gets the whole square.
  if (imageWidth <= 0 || imageHeight <= 0) return {0, 0, imageSize, imageSize};
  // The smaller ratio keeps both sides inside the square. A 64 by 32 image in a square of 34 has
  // ratios 0.53125 and 1.0625; the first gives 34 by 17, placed at x 0 and y 8.5.
  const double scale = std::min(imageSize / imageWidth, imageSize / imageHeight);
  const double width = imageWidth * scale;
  const double height = imageHeight * scale;
  return {(imageSize - width) / 2, (imageSize - height) / 2, width, height};
}

HomeShortcutIcon::HomeShortcutIcon(Values values, Services iconServices)
    : Glib::ObjectBase("HomeShortcutIcon"), shown(std::move(values)),
      services(withSharedFaviconStore(std::move(iconServices))),
      load({.delay = loadDelay, .wait = services.wait, .changed = [this] { queue_draw(); }}) {
  set_name("home.shortcutIcon");
  // Decoration only: the tile around it carries the title.
  property_accessible_role() = Gtk::Accessible::Role::PRESENTATION;
  // Only a redraw is needed, because the disc colour is looked up while drawing and no size
  // depends on the scheme.
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { queue_draw(); });
  startLoad();
}

HomeShortcutIcon::~HomeShortcutIcon() = default;

void HomeShortcutIcon::update(Values values) {
  // Both comparisons must come before the move below, which overwrites the old values.
  const bool sameAddress = values.pageURLString == shown.pageURLString;
  const bool resized = values.outerSize != shown.outerSize;
  shown = std::move(values);
  if (!sameAddress) startLoad();
  if (resized) queue_resize();
  queue_draw();
}

void HomeShortcutIcon::startLoad() {
  // Not an address: the monogram stays.
  if (auto page = foundation::URL::parse(shown.pageURLString))
    load.start(*page, services.favicon);
  else
    load.stop();
  queue_draw();
}

Gtk::SizeRequestMode HomeShortcutIcon::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void HomeShortcutIcon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                     int& natural_baseline) const {
  // Rounded up so the disc is not cut by a fraction: an outerSize of 53.2 asks for 54. Width and
  // height get the same answer, and -1 tells GTK there is no baseline.
  minimum = natural = static_cast<int>(std::ceil(shown.outerSize));
  minimum_baseline = natural_baseline = -1;
}

void HomeShortcutIcon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  using Layout = HomeShortcutIconLayout;
  auto* snap = snapshot->gobj();
  const auto outer = static_cast<float>(shown.outerSize);
  // The widget may be given more room than it asked for, so the disc is centred: a width of 74
  // with an outerSize of 54 leaves 10 on the left.
  const auto left = static_cast<float>((get_width() - shown.outerSize) / 2);
  const auto top = static_cast<float>((get_height() - shown.outerSize) / 2);

  GskRoundedRect disc;
  graphene_rect_t discBounds = GRAPHENE_RECT_INIT(left, top, outer, outer);
  // A radius of half the side turns the square into a circle.
  gsk_rounded_rect_init_from_rect(&disc, &discBounds, outer / 2);
  const GdkRGBA shadow{0, 0, 0, static_cast<float>(Layout::shadowOpacity)};
  // An outset shadow paints only outside its outline, so the disc needs its own fill afterwards.
  gtk_snapshot_append_outset_shadow(snap, &disc, &shadow, 0, static_cast<float>(Layout::shadowOffsetY), 0,
                                    static_cast<float>(Layout::shadowRadius));
  const GdkRGBA discFill = Layout::discColor(palvik::ColorSchemeMonitor::shared().current());
  gtk_snapshot_push_rounded_clip(snap, &disc);
  gtk_snapshot_append_color(snap, &discFill, &discBounds);
  gtk_snapshot_pop(snap);

  const auto size = static_cast<float>(shown.imageSize);
  graphene_rect_t square = GRAPHENE_RECT_INIT(left + (outer - size) / 2, top + (outer - size) / 2, size, size);
  GskRoundedRect clip;
  gsk_rounded_rect_init_from_rect(&clip, &square, static_cast<float>(Layout::cornerRadius(shown.imageSize)));
  // This clip rounds the favicon and the monogram's gradient alike. Each push needs its pop, or
  // later drawing would stay inside the clip.
  gtk_snapshot_push_rounded_clip(snap, &clip);
  if (load.image()) {
    favicontile::appendImage(snap, load.image(), square);
  } else {
    drawMonogram(snapshot, square);
  }
  gtk_snapshot_pop(snap);
}

// Runs inside the clip pushed by snapshot_vfunc(), so the gradient can fill the plain square. It
// runs from the top left corner to the bottom right, and the text goes on top.
void HomeShortcutIcon::drawMonogram(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const graphene_rect_t& square) {
  using Layout = HomeShortcutIconLayout;
  auto* snap = snapshot->gobj();
  const GskColorStop stops[] = {{0, gdkColor(Layout::gradientStart)}, {1, gdkColor(Layout::gradientEnd)}};
  graphene_point_t from = GRAPHENE_POINT_INIT(square.origin.x, square.origin.y);
  graphene_point_t to = GRAPHENE_POINT_INIT(square.origin.x + square.size.width, square.origin.y + square.size.height);
  gtk_snapshot_append_linear_gradient(snap, &square, &from, &to, stops, G_N_ELEMENTS(stops));
  const GdkRGBA white{1, 1, 1, 1};
  // The text gets the image size less the inset, 34 - 4 = 30 at the default size; the max keeps
  // the room from going negative for images smaller than the inset.
  favicontile::appendMonogram(*this, snap,
                              {.text = shown.monogram,
                               .fontSize = Layout::monogramFontSize(shown.monogram, shown.imageSize),
                               .room = std::max(0.0, shown.imageSize - Layout::textInset),
                               .minimumScale = Layout::minimumMonogramScale,
                               .color = white},
                              square);
}
