#pragma once
// The mouse wheel over the pages: a notch down (or right) turns one page
// forward, up (or left) one back, in every turn mode. Notches that arrive
// while the last turn still settles go into it, so a fast spin turns a page
// per settle instead of queueing a turn per notch; turning the other way is
// never held back. While the automatic strip scrolls, notches move the strip.
// Touchpad and other smooth surface scrolling stay with ReaderTouchpadSwipe.
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/compat/GestureClock.h"

namespace reader {

// A scroll that comes from a mouse wheel's notches (discrete, or smooth in
// wheel units from a device that is no touchpad), not from fingers.
bool isMouseWheelScroll(GdkEvent* event, GdkScrollUnit unit);

class ReaderWheelPaging {
public:
  // Notches within this time of the last turn, the same way, are absorbed.
  static constexpr std::chrono::milliseconds turnSpacing{150};
  // How far one notch moves the automatic strip.
  static constexpr double stripPointsPerNotch = 60;

  struct Actions {
    // The wheel may act on the pages now (no panel or find bar over them).
    std::function<bool()> allowed;
    // Turns one page; false when none lay that way or a turn could not start.
    std::function<bool(bool forward)> turn;
    // Moves the automatic strip by points; false while no strip is shown.
    std::function<bool(double points)> scrollStrip;
  };

  explicit ReaderWheelPaging(Actions actions, GestureClock clock = GestureClock::system());
  void attach(Gtk::Widget& widget);

  // Wheel deltas in notches (positive: down and right); true when taken.
  bool scrolled(double dx, double dy);

private:
  Actions actions;
  GestureClock clock;
  double pending = 0;
  std::optional<double> lastTurnAt;
  bool lastForward = true;
};

} // namespace reader
