#pragma once
// The on/off switch the program draws itself: a capsule, accent-filled when
// on, with a white knob at its trailing end when on and its leading end when
// off. It keeps no state: each click calls action, and the knob moves only
// when the owner passes the new value.
#include <gtkmm.h>

#include <functional>

class TalvoTouchPagingSwitch : public Gtk::Button {
public:
  static constexpr int width = 50;
  static constexpr int height = 30;
  static constexpr int knobSize = 24;
  static constexpr int knobInset = 3;

  TalvoTouchPagingSwitch(bool isOn, std::function<void()> action);

  bool isOn() const { return on; }
  void setOn(bool isOn);
  void applyTexts();

private:
  class Track : public Gtk::Widget {
  public:
    explicit Track(const TalvoTouchPagingSwitch& owner);

  protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;

  private:
    const TalvoTouchPagingSwitch& owner;
  };

  bool on;
  std::function<void()> action;
  Track track{*this};
};
