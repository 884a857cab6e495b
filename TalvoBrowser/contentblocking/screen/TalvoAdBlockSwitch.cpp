#include "contentblocking/screen/TalvoAdBlockSwitch.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"

TalvoAdBlockSwitch::TalvoAdBlockSwitch(bool isOn, bool isEnabled, std::function<void(bool)> onAction)
    : on(isOn), enabled(isEnabled), action(std::move(onAction)) {
  add_css_class("talvo-adblock-switch");
  set_size_request(width, height);
  set_halign(Gtk::Align::END);
  set_valign(Gtk::Align::CENTER);
  set_hexpand(false);
  knob.add_css_class("talvo-adblock-knob");
  knob.set_size_request(knobSize, knobSize);
  knob.set_valign(Gtk::Align::CENTER);
  track.set_hexpand(true);
  track.append(knob);
  set_child(track);
  signal_clicked().connect([this] {
    if (enabled && action) action(!on);
  });
  refresh();
}

void TalvoAdBlockSwitch::setOn(bool isOn) {
  if (on == isOn) return;
  on = isOn;
  refresh();
}

void TalvoAdBlockSwitch::setEnabled(bool isEnabled) {
  enabled = isEnabled;
  refresh();
}

void TalvoAdBlockSwitch::setAccessibleTitle(const std::string& title) { setAccessibleLabel(*this, title); }

void TalvoAdBlockSwitch::applyTexts() {
  const std::string value = AppLanguage::localized(on ? "common.on" : "menu.off");
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, value.c_str(), -1);
}

void TalvoAdBlockSwitch::refresh() {
  // The knob sits at the end it points to; the track is blue only when on and usable.
  knob.set_halign(on ? Gtk::Align::END : Gtk::Align::START);
  knob.set_hexpand(true);
  if (on && enabled)
    add_css_class("on");
  else
    remove_css_class("on");
  set_sensitive(enabled);
  applyTexts();
}
