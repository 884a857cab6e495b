#pragma once
// The screen's own on/off switch: a 52 × 30 capsule with a white knob at the
// right when on and at the left when off. It keeps no state of its own: a
// click asks for the opposite of what it shows, and it shows whatever its
// owner sets next.
#include <gtkmm.h>

#include <functional>

class TalvoAdBlockSwitch : public Gtk::Button {
public:
  static constexpr int width = 52;
  static constexpr int height = 30;
  static constexpr int knobSize = 24;

  // action: receives the requested new state.
  TalvoAdBlockSwitch(bool isOn, bool enabled, std::function<void(bool)> action);

  void setOn(bool isOn);
  bool isOn() const { return on; }
  void setEnabled(bool enabled);
  // The label read out for the switch (its row's title).
  void setAccessibleTitle(const std::string& title);
  // Re-reads the localised value text ("On"/"Off").
  void applyTexts();

private:
  void refresh();

  bool on;
  bool enabled;
  std::function<void(bool)> action;
  Gtk::Box track{Gtk::Orientation::HORIZONTAL};
  Gtk::Box knob;
};
