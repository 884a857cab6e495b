#pragma once
// Waits for a window to lay out and paint a frame that begins after the call.
// A snapshot taken before that sees a window whose last change is not yet
// allocated, which GTK draws as nothing.
#include <gtkmm.h>

#include "support/MainLoopWait.h"

namespace testsupport {

inline bool waitForPaintedFrame(Gtk::Widget& widget, std::chrono::milliseconds timeout = defaultWait) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (!clock) return false;
  bool painted = false;
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
  widget.queue_draw();
  const bool done = spinUntil([&] { return painted; }, timeout);
  g_signal_handler_disconnect(clock, handler);
  return done;
}

} // namespace testsupport
