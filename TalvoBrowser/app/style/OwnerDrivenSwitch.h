#pragma once
// A Gtk::Switch (screen readers hear a switch and its state) that keeps no
// state of its own: a toggle, by click, key or assistive technology, asks the
// owner for the opposite of what it shows and springs back; the switch shows
// whatever the owner sets next.
#include <gtkmm.h>

#include <functional>

class OwnerDrivenSwitch : public Gtk::Switch {
public:
  // requested: receives the new state the person asked for.
  OwnerDrivenSwitch(bool isOn, std::function<void(bool)> requested);

  bool isOn() const { return on; }
  void setOn(bool isOn);

private:
  bool onStateSet(bool requested);
  void show(bool value);
  void reportState();

  bool on;
  bool showing = false;
  std::function<void(bool)> requested;
};
