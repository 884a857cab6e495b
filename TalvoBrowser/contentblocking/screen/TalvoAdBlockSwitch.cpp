#include "contentblocking/screen/TalvoAdBlockSwitch.h"

#include "app/style/Accessibility.h"

TalvoAdBlockSwitch::TalvoAdBlockSwitch(bool isOn, bool isEnabled, std::function<void(bool)> action)
    : OwnerDrivenSwitch(isOn, std::move(action)), enabled(isEnabled) {
  add_css_class("talvo-adblock-switch");
  set_size_request(width, height);
  set_halign(Gtk::Align::END);
  set_valign(Gtk::Align::CENTER);
  set_hexpand(false);
  refresh();
}

void TalvoAdBlockSwitch::setOn(bool isOn) {
  OwnerDrivenSwitch::setOn(isOn);
  refresh();
}

void TalvoAdBlockSwitch::setEnabled(bool isEnabled) {
  enabled = isEnabled;
  refresh();
}

void TalvoAdBlockSwitch::setAccessibleTitle(const std::string& title) { setAccessibleLabel(*this, title); }

void TalvoAdBlockSwitch::refresh() {
  // The track is blue only when on and usable; the knob sits at the end the state points to.
  if (isOn() && enabled)
    add_css_class("on");
  else
    remove_css_class("on");
  set_sensitive(enabled);
}
