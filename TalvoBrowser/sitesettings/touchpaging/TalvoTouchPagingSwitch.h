#pragma once
// The panel's on/off switch: a Gtk::Switch drawn as a 50 × 30 capsule,
// accent-filled when on, with a white knob at its trailing end when on and its
// leading end when off. It keeps no state: each toggle calls action, and the
// knob moves only when the owner passes the new value.
#include <gtkmm.h>

#include <functional>

#include "app/style/OwnerDrivenSwitch.h"

class TalvoTouchPagingSwitch : public OwnerDrivenSwitch {
public:
  static constexpr int width = 50;
  static constexpr int height = 30;
  static constexpr int knobSize = 24;

  TalvoTouchPagingSwitch(bool isOn, std::function<void()> action);

  void applyTexts();
  // The switch's look, for the panel's style sheet.
  static const char* css();
};
