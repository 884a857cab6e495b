#pragma once
// A real click in the middle of a widget, through the X server, as a person's
// pointer gives it. Kept apart from Xdotool.h: it needs GDK's X11 header, whose
// Xlib macros most suites should not see.
#include <gtkmm.h>

#include <gdk/x11/gdkx.h>

#include <optional>
#include <string>
#include <vector>

#include "support/PaintedFrame.h"
#include "support/Xdotool.h"

namespace testsupport {

// A widget just shown is mapped before its window lays it out, and until then it has no
// place: a point of it would be the window's corner. A busy machine can leave the layout
// for longer than a page takes to load, so the window's next frame comes first.
inline bool laidOut(Gtk::Widget& widget) { return widget.get_mapped() && waitForPaintedFrame(widget); }

// The xdotool words that move the pointer to a point of a widget (its middle when none is
// given), in its own coordinates; empty when it is not shown.
inline std::vector<std::string> pointerMoveTo(Gtk::Widget& widget, std::optional<graphene_point_t> point = {}) {
  auto* native = widget.get_native();
  if (!native || !laidOut(widget)) return {};
  const graphene_point_t at =
      point.value_or(graphene_point_t{float(widget.get_width()) / 2, float(widget.get_height()) / 2});
  graphene_point_t inNative{};
  if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &at, &inNative)) return {};
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  const auto window = std::to_string(gdk_x11_surface_get_xid(native->get_surface()->gobj()));
  return {"mousemove", "--window", window, std::to_string(int(inNative.x + surfaceX)),
          std::to_string(int(inNative.y + surfaceY))};
}

// The pointer rests over the middle of a widget, as a person's hand leaves it.
inline bool movePointerOnto(Gtk::Widget& widget) {
  const auto move = pointerMoveTo(widget);
  return !move.empty() && xdotool(move);
}

// Button 1 is the primary button, 2 the middle one.
inline bool clickWith(std::vector<std::string> move, int button) {
  if (move.empty()) return false;
  move.insert(move.end(), {"click", std::to_string(button)});
  return xdotool(move);
}

inline bool clickOn(Gtk::Widget& widget, int button = 1) { return clickWith(pointerMoveTo(widget), button); }

// A primary click at a point of the widget, in its own coordinates.
inline bool clickAt(Gtk::Widget& widget, double x, double y) {
  return clickWith(pointerMoveTo(widget, graphene_point_t{float(x), float(y)}), 1);
}

} // namespace testsupport
