/*
 * Turns off targeting, focus and accessibility once, at construction, then requests zero size in
 * both orientations; a baseline of -1 tells GTK there is none.
 */
#include "app/probes/InvisibleProbe.h"

namespace app {

InvisibleProbe::InvisibleProbe() {
  set_can_target(false);
  set_focusable(false);
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void InvisibleProbe::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                   int& naturalBaseline) const {
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

} // namespace app
