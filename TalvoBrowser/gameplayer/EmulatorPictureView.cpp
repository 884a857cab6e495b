/*
 * Keeps the current picture as a cairo surface and draws it over black. setPicture converts the
 * incoming pixels, replaces the old surface and queues a redraw; snapshot_vfunc then hands the
 * stored surface and aspect to appendPicture. The view owns exactly one surface or none, and
 * without one only the black area is drawn.
 */
#include "gameplayer/EmulatorPictureView.h"

#include "gameplayer/EmulatorPlayerRules.h"

namespace gameplayer {

EmulatorPictureView::EmulatorPictureView() {
  set_name("emulator.video");
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
}

EmulatorPictureView::~EmulatorPictureView() {
  if (surface) cairo_surface_destroy(surface);
}

// The caller owns the returned surface and must destroy it; null means the picture was refused or
// cairo could not create the surface.
cairo_surface_t* EmulatorPictureView::makeSurface(const emulator::EmulatorPicture& picture) {
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return nullptr;
  // The least number of bytes the conversion reads: 240 x 160 at 2 bytes per pixel needs 76,800.
  // The factors are widened first so the product is not computed in int.
  const std::size_t expected =
      std::size_t(picture.width) * std::size_t(picture.height) * grivlo::bytesPerPixel(picture.format);
  if (picture.pixels->size() < expected) return nullptr;
  cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns an error surface rather than null, and that too takes a destroy call.
    cairo_surface_destroy(made);
    return nullptr;
  }
  cairo_surface_flush(made);
  // The one conversion a picture goes through, from the core's format to cairo's.
  grivlo::convertPicture<false>(picture.format, picture.pixels->data(), unsigned(picture.width),
                                unsigned(picture.height), cairo_image_surface_get_data(made),
                                std::size_t(cairo_image_surface_get_stride(made)));
  // Tells cairo that the pixels were written behind its back, so it drops anything it has cached
  // for the surface.
  cairo_surface_mark_dirty(made);
  return made;
}

void EmulatorPictureView::setPicture(const std::optional<emulator::EmulatorPicture>& picture,
                                     std::optional<double> displayAspect) {
  // A refused picture also replaces the old one, leaving black rather than a stale frame.
  cairo_surface_t* next = picture ? makeSurface(*picture) : nullptr;
  if (surface) cairo_surface_destroy(surface);
  surface = next;
  aspect = picture ? pictureAspectRatio(displayAspect, picture->width, picture->height) : 1;
  queue_draw();
}

void EmulatorPictureView::appendPicture(GtkSnapshot* snapshot, cairo_surface_t* picture, double aspect, int width,
                                        int height) {
  const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
  const GdkRGBA black{0, 0, 0, 1};
  gtk_snapshot_append_color(snapshot, &black, &area);
  if (!picture) return;
  const auto fitted = fittedPictureRect(width, height, aspect);
  if (fitted.width < 1 || fitted.height < 1) return;
  const graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(float(fitted.x), float(fitted.y), float(fitted.width), float(fitted.height));
  cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &bounds);
  cairo_translate(cr, fitted.x, fitted.y);
  // Maps picture pixels to the fitted size: 240 pixels across 720 units give a scale of 3.
  cairo_scale(cr, fitted.width / cairo_image_surface_get_width(picture),
              fitted.height / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // Repeats the edge pixels beyond the picture, so its border does not blend with transparency
  // when the fitted size is fractional.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
}

Gtk::SizeRequestMode EmulatorPictureView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void EmulatorPictureView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                        int& naturalBaseline) const {
  // Asks for no space, so the picture's size never limits how small the window can get.
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void EmulatorPictureView::size_allocate_vfunc(int width, int height, int) {
  const std::pair size{width, height};
  // The first allocation is only recorded: 800 x 600 twice emits nothing, a following 801 x 600
  // emits once.
  const bool changed = allocated && *allocated != size;
  allocated = size;
  if (changed) sizeChanged.emit();
}

void EmulatorPictureView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  appendPicture(snapshot->gobj(), surface, aspect, get_width(), get_height());
}

} // namespace gameplayer
