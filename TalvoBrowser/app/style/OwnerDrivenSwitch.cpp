#include "app/style/OwnerDrivenSwitch.h"

OwnerDrivenSwitch::OwnerDrivenSwitch(bool isOn, std::function<void(bool)> requestedAction)
    : on(isOn), requested(std::move(requestedAction)) {
  show(on);
  signal_state_set().connect(sigc::mem_fun(*this, &OwnerDrivenSwitch::onStateSet), false);
}

void OwnerDrivenSwitch::setOn(bool isOn) {
  on = isOn;
  show(on);
}

void OwnerDrivenSwitch::show(bool value) {
  showing = true;
  set_active(value);
  set_state(value);
  showing = false;
}

bool OwnerDrivenSwitch::onStateSet(bool wanted) {
  if (showing) return false;
  // An insensitive switch takes no input, whatever activates it.
  if (requested && is_sensitive()) requested(wanted);
  // The owner did not take the new value (yet): back to what it last gave. GTK
  // reports the asked-for state to assistive technology once this handler has
  // returned, so the shown state is reported again right after.
  if (on != get_active()) {
    show(on);
    Glib::signal_idle().connect_once(sigc::track_obj([this] { reportState(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }
  return true;
}

void OwnerDrivenSwitch::reportState() {
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_CHECKED,
                              get_active() ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}
