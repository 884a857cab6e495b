#pragma once
// The keyboard and gamepad side of the player as a plain state machine: key
// presses and releases by hardware keycode, the player's gate (available,
// playing, focused), reset requests and gamepad polls go in; console-button
// masks (only on change) and pause toggles come out.
//
// After every interruption (a reset, a blocking modifier, focus loss, a gate
// change) a source counts again only once it has been seen neutral: a key held
// across the interruption gives nothing until every game key is up. GTK repeats
// held keys as new presses, so the keys that are down are tracked apart from
// the interruptions and survive them; only focus loss forgets them (their
// releases go to another window).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "gameplayer/EmulatorGamepad.h"

namespace gameplayer {

class DesktopEmulatorInputState {
public:
  struct Callbacks {
    std::function<void(std::uint32_t mask)> input;
    std::function<void()> togglePause;
  };
  enum class KeyResult { consumed, passedOn };

  explicit DesktopEmulatorInputState(Callbacks callbacks) : callbacks(std::move(callbacks)) {}

  // The player's values; a new reset counter always starts clean.
  void configure(bool available, bool playing, std::int64_t reset);
  // The window has the keys and the application is active.
  void setFocused(bool focused);
  // blockingModifier: the press carries Control, Alt or Super.
  KeyResult keyPressed(unsigned keycode, bool blockingModifier);
  KeyResult keyReleased(unsigned keycode);
  // Reads the keyboard and the chosen gamepad and publishes the mask if it changed.
  void poll();
  // Forgets what counted: both sources must be neutral again; publishes 0.
  void resetState();

  // The pads a poll reads; none by default.
  void setGamepads(std::function<const GamepadList&()> source) { gamepads = std::move(source); }

  std::uint32_t lastMask() const { return lastMask_; }
  bool isAvailable() const { return available; }
  bool isPlaying() const { return playing; }
  bool isFocused() const { return focused; }
  const std::optional<std::string>& selectedGamepad() const { return selectedGamepad_; }
  bool requiresNeutralKeyboard() const { return neutralKeyboardNeeded; }
  bool requiresNeutralGamepad() const { return neutralGamepadNeeded; }

private:
  void publish(std::uint32_t mask);
  std::uint32_t keyboardMask();
  std::uint32_t gamepadMask();

  Callbacks callbacks;
  std::function<const GamepadList&()> gamepads;
  bool available = false;
  bool playing = false;
  bool focused = false;
  std::optional<std::int64_t> reset;
  std::set<unsigned> downKeys; // game keys pressed and not yet released
  bool pauseKeyDown = false;
  std::uint32_t lastMask_ = 0;
  bool neutralKeyboardNeeded = true;
  bool neutralGamepadNeeded = true;
  std::optional<std::string> selectedGamepad_;
};

} // namespace gameplayer
