#pragma once
// The invisible layer over the game that takes the keyboard and the gamepad:
// key events by hardware keycode go to DesktopEmulatorInputState, a tick
// callback reads the gamepads once per frame, and the window's focus is
// reported (once per change, after the event). It takes the keys as it
// appears (before the game has loaded), when it becomes available and when the
// game is clicked.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "gameplayer/DesktopEmulatorInputState.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace gameplayer {

struct DesktopEmulatorInputCallbacks {
  std::function<void(std::uint32_t)> onInput;
  std::function<void(bool)> onWindowFocus;
  std::function<void()> onTogglePause;
};

class DesktopEmulatorInputView : public Gtk::Widget {
public:
  // gamepads: the connected pads; empty for none.
  DesktopEmulatorInputView(DesktopEmulatorInputCallbacks callbacks, std::function<const GamepadList&()> gamepads);
  ~DesktopEmulatorInputView() override;

  void configure(bool isAvailable, bool isPlaying, std::int64_t reset);
  const DesktopEmulatorInputState& state() const { return state_; }
  // Takes the keys when available and the window is active.
  void activateIfPossible();

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void on_map() override;
  void on_unmap() override;

private:
  bool windowIsActive() const;
  void followFocus();
  void reportFocus();
  bool keyPressed(guint keyval, guint keycode, Gdk::ModifierType state);
  void keyReleased(guint keyval, guint keycode, Gdk::ModifierType state);

  DesktopEmulatorInputCallbacks callbacks;
  DesktopEmulatorInputState state_;
  Glib::RefPtr<Gtk::EventControllerKey> keys;
  Glib::RefPtr<Gtk::EventControllerFocus> focus;
  Glib::RefPtr<Gtk::GestureClick> click;
  guint tickID = 0;
  runtime::ScopedConnection windowActive;
  runtime::ScopedConnection focusConnection;
  std::optional<bool> reportedFocus;
  bool wasAvailable = false;
  runtime::SourceHandle takeKeysSoon;
  runtime::SourceHandle focusReport;
};

} // namespace gameplayer
