#pragma once
// The screen's on/off switch: a Gtk::Switch drawn as a 52 × 30 capsule with a
// white knob at the right when on and at the left when off, blue only when on
// and usable. It keeps no state of its own: a toggle asks for the opposite of
// what it shows, and it shows whatever its owner sets next.
#include <gtkmm.h>

#include <functional>

#include "app/style/OwnerDrivenSwitch.h"

class TalvoAdBlockSwitch : public OwnerDrivenSwitch {
public:
  static constexpr int width = 52;
  static constexpr int height = 30;
  static constexpr int knobSize = 24;

  // action: receives the requested new state.
  TalvoAdBlockSwitch(bool isOn, bool enabled, std::function<void(bool)> action);

  void setOn(bool isOn);
  void setEnabled(bool enabled);
  // The label read out for the switch (its row's title).
  void setAccessibleTitle(const std::string& title);

private:
  void refresh();

  bool enabled;
};
