#pragma once
// A widget that takes no room, no pointer, no focus and no place in the
// accessibility tree: the base of the probes that only read their window.
#include <gtkmm.h>

namespace app {

class InvisibleProbe : public Gtk::Widget {
protected:
  InvisibleProbe();

  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
};

} // namespace app
