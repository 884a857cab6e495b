#pragma once
// The player's controls: the close and menu buttons and the playback group
// (pause or resume, sound, slot picker, save, load). They keep no state:
// update() sets them from the session's values and every press calls out.
// None takes the keys on a click, so the game keeps them.
#include <gtkmm.h>

#include <array>

#include "gameplayer/EmulatorPlayerRules.h"

namespace gameplayer {

// What the controls ask of the player.
class EmulatorPlayerControlsOwner {
public:
  virtual void closePlayer() = 0;
  virtual void togglePause() = 0;
  virtual void toggleMute() = 0;
  virtual void selectSlot(std::int64_t slot) = 0;
  virtual void saveSlot() = 0;
  virtual void loadSlot() = 0;
  virtual void showLicenses() = 0;

protected:
  ~EmulatorPlayerControlsOwner() = default;
};

class EmulatorPlayerControls {
public:
  static constexpr std::int64_t slotCount = 3;

  // The player outlives its controls.
  explicit EmulatorPlayerControls(EmulatorPlayerControlsOwner& actions);

  void update(const EmulatorPlayerSessionValues& values);
  void applyTexts();

  Gtk::Button& closeButton() { return close; }
  Gtk::MenuButton& menuButton() { return menu; }
  // pause, sound, slot picker, save, load; a row of its own.
  Gtk::Box& playbackControls() { return playback; }
  Gtk::ToggleButton& slotButton(std::int64_t slot) { return slots[std::size_t(slot - 1)]; }
  Gtk::Button& menuItem(std::size_t index) { return menuItems[index]; }

private:
  void press(void (EmulatorPlayerControlsOwner::*action)(), bool closesMenu);

  EmulatorPlayerControlsOwner& actions;
  EmulatorPlayerControlStates states;
  EmulatorPlayerSessionValues values;
  bool updating = false;
  Gtk::Button close;
  Gtk::MenuButton menu;
  Gtk::Popover popover;
  Gtk::Box menuColumn{Gtk::Orientation::VERTICAL};
  std::array<Gtk::Button, 5> menuItems;
  Gtk::Box playback{Gtk::Orientation::HORIZONTAL};
  Gtk::Button pause, sound, save, load;
  Gtk::Image pauseIcon, soundIcon, saveIcon, loadIcon;
  Gtk::Box slotColumn{Gtk::Orientation::VERTICAL};
  Gtk::Label slotCaption;
  Gtk::Box slotSegments{Gtk::Orientation::HORIZONTAL};
  std::array<Gtk::ToggleButton, slotCount> slots;
};

} // namespace gameplayer
