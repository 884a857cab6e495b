/*
 * Detaches an overlay child at once and leaves its deletion to the main loop.
 */
#include "window/OverlayRetirement.h"

#include "runtime/MainLoop.h"

void retireOverlay(Gtk::Overlay& overlay, std::unique_ptr<Gtk::Widget> widget) {
  if (!widget) return;
  overlay.remove_overlay(*widget);
  runtime::postToMainLoop([retired = widget.release()] { delete retired; });
}
