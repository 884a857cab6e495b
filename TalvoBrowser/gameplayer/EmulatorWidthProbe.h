#pragma once
// A widget of no height that reports the width it is given, so a screen laid
// out by a layout manager learns its own width.
#include <gtkmm.h>

namespace gameplayer {

class EmulatorWidthProbe : public Gtk::Widget {
public:
  EmulatorWidthProbe() { set_can_target(false); }
  sigc::signal<void(int)> allocated;

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  void size_allocate_vfunc(int width, int, int) override { allocated.emit(width); }
};

} // namespace gameplayer
