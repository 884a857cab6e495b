#pragma once
// Two-finger touchpad movement over the pages as a drag of the page: the
// pages follow the fingers (a leftward swipe turns forward, an upward pull
// uncovers the next spread), and the release carries the predicted end from
// the fingers' last velocity. A mouse wheel's notches are ReaderWheelPaging's.
#include <gtkmm.h>

#include <functional>

#include "reader/layout/ReaderGeometryTypes.h"
#include "runtime/MainLoop.h"

namespace reader {

class ReaderTouchpadSwipe {
public:
  // A wheel-unit delta of a touchpad is this many points of finger travel.
  static constexpr double pointsPerWheelUnit = 20;

  struct Actions {
    std::function<void(ReaderSize translation)> changed;
    std::function<void(ReaderSize translation, ReaderSize predicted)> ended;
  };

  explicit ReaderTouchpadSwipe(Actions actions);
  void attach(Gtk::Widget& widget);

  // The controller's steps, in the order GTK reports them (tests call them too).
  void began();
  void scrolled(double dx, double dy, double unitScale = 1);
  void decelerated(double velocityX, double velocityY, double unitScale = 1);
  void finished();

private:
  Actions actions;
  bool active = false;
  ReaderSize translation;
  ReaderSize velocity;
  runtime::SourceHandle finishing;
};

} // namespace reader
