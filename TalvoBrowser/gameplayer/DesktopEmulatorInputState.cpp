/*
 * Merges held keys and one gamepad into a single bit mask and reports it through callbacks.input
 * when it changes. Key events and poll() lead to the same computation, which yields 0 unless the
 * game is available, playing and focused. After resetState() each source counts as 0 until it has
 * been read as neutral once, so a button held across an interruption has to be let go before it
 * acts again.
 */
#include "gameplayer/DesktopEmulatorInputState.h"

#include <algorithm>

#include "gameplayer/DesktopEmulatorKeys.h"

namespace gameplayer {

void DesktopEmulatorInputState::publish(std::uint32_t mask) {
  if (mask == lastMask_) return;
  // Stored before the callback, so a nested publish of the same mask returns at once.
  lastMask_ = mask;
  if (callbacks.input) callbacks.input(mask);
}

void DesktopEmulatorInputState::resetState() {
  neutralKeyboardNeeded = true;
  neutralGamepadNeeded = true;
  publish(0);
}

void DesktopEmulatorInputState::configure(bool isAvailable, bool isPlaying, std::int64_t resetCounter) {
  // reset is empty before the first call, so that call always resets. Later counters are compared
  // for equality only, not for order.
  const bool sameReset = reset && *reset == resetCounter;
  const bool changed = isAvailable != available || isPlaying != playing;
  available = isAvailable;
  playing = isPlaying;
  reset = resetCounter;
  if (!sameReset || changed) resetState();
}

void DesktopEmulatorInputState::setFocused(bool isFocused) {
  // Runs before the early return, so a repeated loss of focus still empties the set.
  if (!isFocused) downKeys.clear(); // their releases go elsewhere now
  if (isFocused == focused) return;
  focused = isFocused;
  resetState();
}

DesktopEmulatorInputState::KeyResult DesktopEmulatorInputState::keyPressed(unsigned keycode, bool blockingModifier) {
  const bool gameKey = desktopEmulatorKeyBit(keycode).has_value();
  // Held keys are known whatever happens to the press, so a repeat cannot sneak past an interruption.
  if (gameKey) downKeys.insert(keycode);
  if (!available || blockingModifier || isBlockingModifierKeycode(keycode)) {
    resetState();
    // Polling straight after the reset lets a source that is already neutral clear its flag. A
    // game key still in downKeys keeps its flag set, so the mask stays 0 until that key is
    // released.
    poll();
    return KeyResult::passedOn;
  }
  KeyResult result = KeyResult::passedOn;
  if (keycode == pauseKeycode) {
    // Held and repeated presses toggle once.
    if (!pauseKeyDown) {
      pauseKeyDown = true;
      if (callbacks.togglePause) callbacks.togglePause();
    }
    result = KeyResult::consumed;
  } else if (gameKey) {
    result = KeyResult::consumed;
  }
  poll();
  return result;
}

DesktopEmulatorInputState::KeyResult DesktopEmulatorInputState::keyReleased(unsigned keycode) {
  // Releases are recorded even while unavailable, or the key would stay in the set; only the
  // returned result depends on available.
  downKeys.erase(keycode);
  if (keycode == pauseKeycode) pauseKeyDown = false;
  poll();
  const bool ours = keycode == pauseKeycode || desktopEmulatorKeyBit(keycode).has_value();
  return ours && available ? KeyResult::consumed : KeyResult::passedOn;
}

std::uint32_t DesktopEmulatorInputState::keyboardMask() {
  std::uint32_t mask = 0;
  for (unsigned keycode : downKeys) mask |= desktopEmulatorKeyBit(keycode).value_or(0);
  if (!neutralKeyboardNeeded) return mask;
  // The flag clears on the first reading without game keys, so a key counts from the next press
  // on.
  if (mask == 0) neutralKeyboardNeeded = false;
  return 0;
}

// The selected pad is kept for as long as it is listed, even if another mapped one comes earlier.
// Otherwise the first mapped pad takes over, or none.
std::uint32_t DesktopEmulatorInputState::gamepadMask() {
  static const GamepadList none;
  const GamepadList& pads = gamepads ? gamepads() : none;
  const auto stays = std::find_if(pads.begin(), pads.end(), [&](const GamepadSnapshot& pad) {
    return selectedGamepad_ && pad.id == *selectedGamepad_;
  });
  const GamepadSnapshot* chosen = stays != pads.end() ? &*stays : nullptr;
  if (!chosen) {
    const auto first = std::find_if(pads.begin(), pads.end(), [](const GamepadSnapshot& pad) { return pad.mapped; });
    if (first != pads.end()) chosen = &*first;
    std::optional<std::string> next = chosen ? std::optional(chosen->id) : std::nullopt;
    if (next != selectedGamepad_) {
      selectedGamepad_ = std::move(next);
      // A newly chosen pad must be seen at rest first, so a button held during the switch does not
      // register.
      neutralGamepadNeeded = true;
    }
  }
  const std::uint32_t mask = chosen ? gameplayer::gamepadMask(*chosen) : 0;
  if (!neutralGamepadNeeded) return mask;
  if (mask == 0) neutralGamepadNeeded = false;
  return 0;
}

void DesktopEmulatorInputState::poll() {
  // Returning here skips both sources, so their neutral flags are not cleared while input is
  // suspended.
  if (!available || !playing || !focused) return publish(0);
  const std::uint32_t keyboard = keyboardMask();
  // The bitwise or always evaluates both sources, so each can clear its own flag. Keyboard bits 1
  // and gamepad bits 4 publish 5.
  publish(keyboard | gamepadMask());
}

} // namespace gameplayer
