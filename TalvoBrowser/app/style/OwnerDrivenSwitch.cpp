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
  // The owner did not take the new value (yet): back to what it last gave.
  if (on != get_active()) show(on);
  return true;
}
