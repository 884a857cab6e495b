/*
 * Draws an icon as a stencil: the drawing supplies only the shape, and the widget's current CSS
 * colour fills it. A drawing comes from the program's resources if the asset has one there,
 * otherwise from the desktop's icon theme. snapshot_vfunc asks mask() for the shape at the size in
 * device pixels, and mask() keeps each result in a cache shared by all icons. Changing the asset,
 * the mirroring or the text direction only queues a redraw, since none of them alters the widget's
 * size.
 */
#include "app/icons/TalvoIcon.h"

#include <map>

#include "resources/TalvoResources.h"

TalvoIcon::TalvoIcon(TalvoIconAsset asset, int size)
    : Glib::ObjectBase("TalvoIcon"), iconAsset(asset), requestedSize(size) {
  set_size_request(size, size);
  // Pointer events pass through to the control the icon sits on.
  set_can_target(false);
  signal_direction_changed().connect([this](Gtk::TextDirection) { queue_draw(); });
}

bool TalvoIcon::isDrawnMirrored() const {
  const bool turned = pointsAlongWritingDirection(iconAsset) && get_direction() == Gtk::TextDirection::RTL;
  // Two flips cancel out: an icon set to mirrored that also turns with right-to-left text is drawn
  // unflipped.
  return mirrored != turned;
}

void TalvoIcon::setAsset(TalvoIconAsset asset) {
  if (asset == iconAsset) return;
  iconAsset = asset;
  queue_draw();
}

void TalvoIcon::setMirrored(bool value) {
  if (value == mirrored) return;
  mirrored = value;
  queue_draw();
}

Glib::RefPtr<Gio::File> TalvoIcon::drawingFile(TalvoIconAsset asset, const Glib::RefPtr<Gdk::Display>& display) {
  const TalvoIconSource source = iconSource(asset);
  if (!source.ownDrawing.empty()) {
    resources::ensureRegistered();
    if (!resources::bytes(source.ownDrawing)) return {};
    return Gio::File::create_for_uri("resource://" + resources::resourcePath(source.ownDrawing));
  }
  if (!display) return {};
  auto theme = Gtk::IconTheme::get_for_display(display);
  const Glib::ustring name = Glib::ustring(std::string(source.themeIconName)) + "-symbolic";
  if (!theme->has_icon(name)) return {};
  auto paintable = theme->lookup_icon(name, 64);
  return paintable ? paintable->get_file() : Glib::RefPtr<Gio::File>();
}

Glib::RefPtr<Gdk::Pixbuf> TalvoIcon::mask(TalvoIconAsset asset, int pixelSize,
                                          const Glib::RefPtr<Gdk::Display>& display) {
  if (pixelSize <= 0) return {};
  // Keyed by asset and pixel size alone, so the display matters only the first time a pair is
  // loaded. The static map has no lock; calls belong on the GTK thread.
  static std::map<std::pair<TalvoIconAsset, int>, Glib::RefPtr<Gdk::Pixbuf>> cache;
  const auto key = std::pair{asset, pixelSize};
  if (auto found = cache.find(key); found != cache.end()) return found->second;

  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  try {
    // The program's own drawings are read from memory: a file stream costs more than drawing the icon.
    const TalvoIconSource source = iconSource(asset);
    if (!source.ownDrawing.empty()) {
      resources::ensureRegistered();
      if (auto drawing = resources::bytes(source.ownDrawing)) {
        auto stream = Gio::MemoryInputStream::create();
        stream->add_bytes(Glib::Bytes::create(drawing->data(), drawing->size()));
        pixbuf = Gdk::Pixbuf::create_from_stream_at_scale(stream, pixelSize, pixelSize, true);
      }
    } else if (auto file = drawingFile(asset, display)) {
      pixbuf = Gdk::Pixbuf::create_from_stream_at_scale(file->read(), pixelSize, pixelSize, true);
    }
  } catch (const Glib::Error&) {
    pixbuf.reset();
  }
  // A failed load is stored as an empty pointer too, so a missing icon is not looked for again at
  // each redraw.
  cache.emplace(key, pixbuf);
  return pixbuf;
}

Gtk::SizeRequestMode TalvoIcon::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void TalvoIcon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                              int& natural_baseline) const {
  // The size request from the constructor still raises this minimum to the requested size.
  minimum = 0;
  natural = requestedSize;
  minimum_baseline = natural_baseline = -1;
}

void TalvoIcon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width();
  const int height = get_height();
  const int side = std::min(width, height);
  if (side <= 0) return;
  const int scale = get_scale_factor();
  // The shape is made in device pixels and scaled back when drawn: a side of 24 at scale factor 2
  // gives a 48-pixel mask, drawn at one half so that it stays sharp.
  auto shape = mask(iconAsset, side * scale, get_display());
  if (!shape) return;

  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  auto cr =
      Cairo::RefPtr<Cairo::Context>(new Cairo::Context(gtk_snapshot_append_cairo(snapshot->gobj(), &bounds), true));
  // Flipped in Cairo: a mirroring snapshot transform leaves the drawing culled.
  if (isDrawnMirrored()) {
    // Shift first, then flip: x lands at width - x, so the drawing stays inside the bounds.
    cr->translate(width, 0);
    cr->scale(-1, 1);
  }
  cr->translate((width - side) / 2.0, (height - side) / 2.0);
  cr->scale(1.0 / scale, 1.0 / scale);
  Gdk::Cairo::set_source_pixbuf(cr, shape, 0, 0);
  // The pattern has to be fetched before the colour replaces it as the source. Masking then uses
  // only its alpha, so the drawing's own colours do not show.
  auto pattern = cr->get_source();
  const Gdk::RGBA color = get_style_context()->get_color();
  cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
  cr->mask(pattern);
}
