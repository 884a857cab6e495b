/*
 * Keeps one window's orientation mode and its text form. setMode stores and announces a mode, and
 * the other two operations go through it.
 */
#include "app/orientation/ScreenOrientationController.h"

std::string_view toRaw(ScreenOrientationMode mode) {
  switch (mode) {
  case ScreenOrientationMode::automatic: return "automatic";
  case ScreenOrientationMode::portrait: return "portrait";
  case ScreenOrientationMode::landscape: return "landscape";
  }
  return "automatic";
}

std::optional<ScreenOrientationMode> screenOrientationModeFromRaw(std::string_view raw) {
  // Compares through toRaw, so both directions share one spelling; "Portrait" gives nullopt.
  for (auto mode : allScreenOrientationModes) {
    if (toRaw(mode) == raw) return mode;
  }
  return std::nullopt;
}

void ScreenOrientationController::setMode(ScreenOrientationMode mode) {
  // Stored before the signal, so a listener calling mode() sees the new value.
  current = mode;
  changed.emit(current);
}

void ScreenOrientationController::bind(const std::optional<std::string>&) { setMode(ScreenOrientationMode::automatic); }

void ScreenOrientationController::resetMode(const std::optional<std::string>&) {
  setMode(ScreenOrientationMode::automatic);
}
