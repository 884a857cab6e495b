/*
 * A slider that reports each move as it happens and then one commit when the user lets go after a
 * change. value-changed marks the change, and a release event seen by an extra controller ends it
 * through finish. Values set by show count as neither.
 */
#include "virtualcontroller/settings/VirtualControllerCommitScale.h"

#include <cmath>

VirtualControllerCommitScale::VirtualControllerCommitScale(Range range, std::function<void(double)> moved,
                                                           std::function<void(double)> committed)
    : Gtk::Scale(Gtk::Orientation::HORIZONTAL), moved(std::move(moved)), committed(std::move(committed)) {
  set_range(range.minimum, range.maximum);
  set_increments(range.step, range.step);
  // A step of 0.1 gives 1 decimal and 0.01 gives 2; the step must be above zero for the logarithm.
  set_round_digits(static_cast<int>(std::lround(-std::log10(range.step))));
  set_draw_value(false);
  set_hexpand(true);
  signal_value_changed().connect([this] {
    if (adjusting) return;
    changedSinceCommit = true;
    if (this->moved) this->moved(get_value());
  });
  // Seen before the slider's own gestures take the press, so the release is never missed.
  GtkEventController* legacy = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
  g_signal_connect(legacy, "event",
                   G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) -> gboolean {
                     const auto type = gdk_event_get_event_type(event);
                     if (type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END || type == GDK_KEY_RELEASE)
                       static_cast<VirtualControllerCommitScale*>(self)->finish();
                     // The event is only observed and goes on to the slider's own handling.
                     return GDK_EVENT_PROPAGATE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(gobj()), legacy);
}

void VirtualControllerCommitScale::show(double value) {
  // set_value emits value-changed before it returns, and the flag makes the handler skip it.
  adjusting = true;
  set_value(value);
  adjusting = false;
}

void VirtualControllerCommitScale::finish() {
  if (!changedSinceCommit) return;
  // Cleared before the callback, so another release without a new move commits nothing.
  changedSinceCommit = false;
  if (committed) committed(get_value());
}
