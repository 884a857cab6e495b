/*
 * Draws an arrow glyph on a disc and passes pointer events and plus or minus keys to callbacks its
 * owner sets. setActive and setCenters store the state that drawing and hit testing read, and both
 * return without a redraw when nothing changed. The glyph's centre steers the drawing, while the
 * control's centre matters to hit testing alone.
 */
#include "virtualcontroller/views/VirtualControllerResizeHandleView.h"

#include <cmath>

#include "virtualcontroller/views/VirtualControllerControlLook.h"

namespace {

constexpr double discAlpha = 0.85;
constexpr double strokeWidth = 1.8;
constexpr double borderWidth = 1.5;

} // namespace

VirtualControllerResizeHandleView::VirtualControllerResizeHandleView()
    : Glib::ObjectBase("VirtualControllerResizeHandleView") {
  // Matches the initial inactive state: setActive(false) on a new handle returns early and would
  // not set it.
  set_focusable(false);
  attachPointerInput(*this, [this](const VirtualControllerPointerEvent& event) {
    return onPointer ? onPointer(event) : false;
  });
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        // The equal sign counts as plus, so layouts with both on one key need no Shift. Without a
        // callback the key is left unhandled.
        if ((keyval == GDK_KEY_plus || keyval == GDK_KEY_KP_Add || keyval == GDK_KEY_equal) && onIncrement) {
          onIncrement();
          return true;
        }
        if ((keyval == GDK_KEY_minus || keyval == GDK_KEY_KP_Subtract) && onDecrement) {
          onDecrement();
          return true;
        }
        return false;
      },
      false);
  add_controller(keys);
}

VirtualControllerResizeHandleView::~VirtualControllerResizeHandleView() = default;

void VirtualControllerResizeHandleView::setActive(bool shown) {
  if (shown == active) return;
  active = shown;
  set_focusable(shown);
  queue_draw();
}

void VirtualControllerResizeHandleView::setCenters(VirtualControllerPoint glyph, VirtualControllerPoint control) {
  if (glyph == glyphCenter_ && control == controlCenter) return;
  glyphCenter_ = glyph;
  controlCenter = control;
  queue_draw();
}

std::vector<std::vector<VirtualControllerPoint>> VirtualControllerResizeHandleView::glyphStrokes() {
  return {{{7, 21}, {21, 7}}, {{15, 7}, {21, 7}, {21, 13}}, {{7, 15}, {7, 21}, {13, 21}}};
}

bool VirtualControllerResizeHandleView::contains_vfunc(double x, double y) const {
  return active && overlaygeometry::resizeHandleTakes(get_width(), get_height(), controlCenter, x, y);
}

void VirtualControllerResizeHandleView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                      int& minimum_baseline, int& natural_baseline) const {
  // Asks for no room of its own, so the size comes from whoever places the handle.
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void VirtualControllerResizeHandleView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (!active) return;
  // The glyph may stand off the handle's middle when the handle was pushed inside the overlay.
  const double left = glyphCenter_.x - glyphSide / 2;
  const double top = glyphCenter_.y - glyphSide / 2;
  // The drawing area has slack for fractional positions: a left of 8.9 gives a span from 6 to 39,
  // around a glyph from 8.9 to 36.9.
  auto cr = snapshot->append_cairo(Gdk::Rectangle(static_cast<int>(std::floor(left)) - 2,
                                                  static_cast<int>(std::floor(top)) - 2,
                                                  static_cast<int>(glyphSide) + 5, static_cast<int>(glyphSide) + 5));
  // The stroke straddles its path, so the radius is 14 - 0.75 = 13.25 and the border's outer edge
  // lands on 14.
  cr->arc(glyphCenter_.x, glyphCenter_.y, glyphSide / 2 - borderWidth / 2, 0, 2 * M_PI);
  controllook::setColor(cr, {0, 0, 0, discAlpha});
  // Keeps the circle's path for the border stroke below.
  cr->fill_preserve();
  controllook::setColor(cr, {1, 1, 1, 1});
  cr->set_line_width(borderWidth);
  cr->stroke();
  cr->set_line_width(strokeWidth);
  cr->set_line_cap(Cairo::Context::LineCap::ROUND);
  cr->set_line_join(Cairo::Context::LineJoin::ROUND);
  for (const auto& stroke : glyphStrokes()) {
    cr->move_to(left + stroke.front().x, top + stroke.front().y);
    for (std::size_t i = 1; i < stroke.size(); ++i) cr->line_to(left + stroke[i].x, top + stroke[i].y);
    cr->stroke();
  }
}
