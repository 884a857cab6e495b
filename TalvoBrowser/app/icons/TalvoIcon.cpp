#include "app/icons/TalvoIcon.h"

#include <map>
#include <tuple>

#include "resources/TalvoResources.h"

TalvoIcon::TalvoIcon(TalvoIconAsset asset, int size)
    : Glib::ObjectBase("TalvoIcon"), iconAsset(asset), requestedSize(size) {
  set_size_request(size, size);
  set_can_target(false);
  signal_direction_changed().connect([this](Gtk::TextDirection) { queue_draw(); });
}

bool TalvoIcon::isDrawnMirrored() const {
  const bool turned = pointsAlongWritingDirection(iconAsset) && get_direction() == Gtk::TextDirection::RTL;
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
  cache.emplace(key, pixbuf);
  return pixbuf;
}

Gtk::SizeRequestMode TalvoIcon::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void TalvoIcon::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                              int& natural_baseline) const {
  minimum = 0;
  natural = requestedSize;
  minimum_baseline = natural_baseline = -1;
}

Glib::RefPtr<Gdk::Texture> TalvoIcon::shape(TalvoIconAsset asset, int pixelSize, bool mirrored,
                                            const Glib::RefPtr<Gdk::Display>& display) {
  static std::map<std::tuple<TalvoIconAsset, int, bool>, Glib::RefPtr<Gdk::Texture>> cache;
  const auto key = std::tuple{asset, pixelSize, mirrored};
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  Glib::RefPtr<Gdk::Texture> texture;
  if (auto drawn = mask(asset, pixelSize, display))
    texture = Gdk::Texture::create_for_pixbuf(mirrored ? drawn->flip(true) : drawn);
  cache.emplace(key, texture);
  return texture;
}

void TalvoIcon::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const int width = get_width();
  const int height = get_height();
  const int side = std::min(width, height);
  if (side <= 0) return;
  auto drawn = shape(iconAsset, side * get_scale_factor(), isDrawnMirrored(), get_display());
  if (!drawn) return;

  const graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(static_cast<float>((width - side) / 2.0), static_cast<float>((height - side) / 2.0),
                         static_cast<float>(side), static_cast<float>(side));
  appendShape(snapshot->gobj(), *drawn, bounds, get_style_context()->get_color());
}

void TalvoIcon::appendShape(GtkSnapshot* snapshot, Gdk::Texture& shape, const graphene_rect_t& bounds,
                            const Gdk::RGBA& color) {
  // The shape's own colour goes; its coverage takes the colour. One texture per icon and size is
  // drawn again and again by the renderer, where a drawing of its own would be made anew.
  graphene_matrix_t coverage;
  const float onlyAlpha[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<float>(color.get_alpha())};
  graphene_matrix_init_from_float(&coverage, onlyAlpha);
  graphene_vec4_t ink;
  graphene_vec4_init(&ink, static_cast<float>(color.get_red()), static_cast<float>(color.get_green()),
                     static_cast<float>(color.get_blue()), 0);
  gtk_snapshot_push_color_matrix(snapshot, &coverage, &ink);
  gtk_snapshot_append_texture(snapshot, shape.gobj(), &bounds);
  gtk_snapshot_pop(snapshot);
}
