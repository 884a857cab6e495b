#pragma once
// A real click in the middle of a widget, through the X server, as a person's
// pointer gives it. Kept apart from Xdotool.h: it needs GDK's X11 header, whose
// Xlib macros most suites should not see.
#include <gtkmm.h>

#include <gdk/x11/gdkx.h>

#include <string>
#include <vector>

#include "support/Xdotool.h"

namespace testsupport {

// The xdotool words that move the pointer to a point of a widget; empty when it is not shown.
inline std::vector<std::string> pointerMoveTo(Gtk::Widget& widget, graphene_point_t point) {
  auto* native = widget.get_native();
  graphene_point_t inNative{};
  if (!native || !gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &point, &inNative)) return {};
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  const auto window = std::to_string(gdk_x11_surface_get_xid(native->get_surface()->gobj()));
  return {"mousemove", "--window", window, std::to_string(int(inNative.x + surfaceX)),
          std::to_string(int(inNative.y + surfaceY))};
}

// The xdotool words that move the pointer to the middle of a widget; empty when it is not shown.
inline std::vector<std::string> pointerMoveOnto(Gtk::Widget& widget) {
  return pointerMoveTo(widget, {float(widget.get_width()) / 2, float(widget.get_height()) / 2});
}

// The pointer rests over the middle of a widget, as a person's hand leaves it.
inline bool movePointerOnto(Gtk::Widget& widget) {
  const auto move = pointerMoveOnto(widget);
  return !move.empty() && xdotool(move);
}

// Button 1 is the primary button, 2 the middle one.
inline bool clickWith(std::vector<std::string> move, int button) {
  if (move.empty()) return false;
  move.insert(move.end(), {"click", std::to_string(button)});
  return xdotool(move);
}

inline bool clickOn(Gtk::Widget& widget, int button = 1) { return clickWith(pointerMoveOnto(widget), button); }

// A primary click at a point of the widget, in its own coordinates.
inline bool clickAt(Gtk::Widget& widget, double x, double y) {
  return clickWith(pointerMoveTo(widget, {float(x), float(y)}), 1);
}

} // namespace testsupport
