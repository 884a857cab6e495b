/*
 * Turns scroll events from a mouse wheel into page turns or strip movement. The handler that
 * attach installs returns false for other scrolls, leaving them unhandled here, and passes wheel
 * deltas to scrolled. That offers each usable delta to the strip first, and otherwise sums it in
 * pending until a whole notch is there. lastTurnAt and lastForward then decide whether the notch
 * turns a page.
 */
#include "reader/textreader/pages/ReaderWheelPaging.h"

#include <cmath>

namespace reader {

bool isMouseWheelScroll(GdkEvent* event, GdkScrollUnit unit) {
  if (!event || gdk_event_get_event_type(event) != GDK_SCROLL) return false;
  if (gdk_scroll_event_get_direction(event) != GDK_SCROLL_SMOOTH) return true;
  if (unit != GDK_SCROLL_UNIT_WHEEL) return false;
  // X11 reports a touchpad's scrolling in wheel units too: its device tells it apart.
  auto* device = gdk_event_get_device(event);
  if (!device) return true;
  switch (gdk_device_get_source(device)) {
  case GDK_SOURCE_TOUCHPAD:
  case GDK_SOURCE_TRACKPOINT:
  case GDK_SOURCE_TOUCHSCREEN:
  case GDK_SOURCE_PEN:
  case GDK_SOURCE_TABLET_PAD: return false;
  default: return true;
  }
}

ReaderWheelPaging::ReaderWheelPaging(Actions wheelActions, GestureClock wheelClock)
    : actions(std::move(wheelActions)), clock(std::move(wheelClock)) {}

void ReaderWheelPaging::attach(Gtk::Widget& widget) {
  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  auto* controller = scroll.get();
  scroll->signal_scroll().connect(
      [this, controller](double dx, double dy) {
        auto* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller->gobj()));
        if (!isMouseWheelScroll(event, gtk_event_controller_scroll_get_unit(controller->gobj()))) return false;
        return scrolled(dx, dy);
      },
      false);
  widget.add_controller(scroll);
}

bool ReaderWheelPaging::scrolled(double dx, double dy) {
  if (actions.allowed && !actions.allowed()) return false;
  // The larger axis decides: a tilt wheel turns as a vertical one does.
  const double delta = std::fabs(dy) >= std::fabs(dx) ? dy : dx;
  // A NaN would fail the "< 1" test below and turn a page back.
  if (!(std::isfinite(delta)) || delta == 0) return true;
  if (actions.scrollStrip && actions.scrollStrip(delta * stripPointsPerNotch)) {
    pending = 0;
    return true;
  }
  // Smooth wheels report parts of a notch: a turn waits for a whole one.
  if ((pending > 0) != (delta > 0)) pending = 0;
  // Deltas of 0.4, 0.4 and 0.4 reach 1.2 and turn once; the extra 0.2 is dropped, as is the rest
  // of a single delta of 3.
  pending += delta;
  if (std::fabs(pending) < 1) return true;
  const bool forward = pending > 0;
  pending = 0;
  const double now = clock.now();
  const double spacing = std::chrono::duration<double>(turnSpacing).count();
  if (lastTurnAt && forward == lastForward && now - *lastTurnAt < spacing) return true;
  // Only a turn that happened starts the spacing, so after a failed one the next notch may try at
  // once.
  if (actions.turn && actions.turn(forward)) {
    lastTurnAt = now;
    lastForward = forward;
  }
  return true;
}

} // namespace reader
