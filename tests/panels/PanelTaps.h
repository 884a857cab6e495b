#pragma once
// Showing a panel in a window for tests; presses on its dimmed layer come
// from support/GesturePresses.h.
#include <gtkmm.h>

#include "support/GesturePresses.h"
#include "support/MainLoopWait.h"

// Shows the view in a window of the given size until the layer is laid out.
inline bool showInWindow(Gtk::Window& window, Gtk::Widget& view, Gtk::Widget& layer, int width, int height) {
  window.set_default_size(width, height);
  window.set_child(view);
  window.present();
  return testsupport::spinUntil([&] { return layer.get_width() == width && layer.get_height() == height; });
}
