#pragma once
// A real click in the middle of a widget, through the X server, as a person's
// pointer gives it. Kept apart from Xdotool.h: it needs GDK's X11 header, whose
// Xlib macros most suites should not see.
#include <gtkmm.h>

#include <gdk/x11/gdkx.h>

#include <string>

#include "support/Xdotool.h"

namespace testsupport {

inline bool clickOn(Gtk::Widget& widget) {
  auto* native = widget.get_native();
  const graphene_point_t middle{float(widget.get_width()) / 2, float(widget.get_height()) / 2};
  graphene_point_t inNative{};
  if (!native || !gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native->gobj()), &middle, &inNative)) return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native->gobj(), &surfaceX, &surfaceY);
  const auto window = std::to_string(gdk_x11_surface_get_xid(native->get_surface()->gobj()));
  return xdotool({"mousemove", "--window", window, std::to_string(int(inNative.x + surfaceX)),
                  std::to_string(int(inNative.y + surfaceY)), "click", "1"});
}

} // namespace testsupport
