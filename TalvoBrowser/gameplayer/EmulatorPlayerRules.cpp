/*
 * Turns session values into icons, language keys and on/off flags, and works out layout, input and
 * picture fit from its arguments alone. Titles leave here as keys, which the controls translate.
 * pictureAspectRatio() gives a positive ratio, as fittedPictureRect() needs for a non-empty
 * result.
 */
#include "gameplayer/EmulatorPlayerRules.h"

#include <algorithm>

namespace gameplayer {

namespace {

constexpr std::string_view pauseIcon = "media-playback-pause-symbolic";
constexpr std::string_view playIcon = "media-playback-start-symbolic";
constexpr std::string_view soundOnIcon = "audio-volume-high-symbolic";
constexpr std::string_view soundOffIcon = "audio-volume-muted-symbolic";
// A disk, not the arrow into a tray that reads as Download.
constexpr std::string_view saveIcon = "media-floppy-symbolic";
constexpr std::string_view loadIcon = "edit-undo-symbolic";

} // namespace

// A width of exactly 700 is already wide; an accessibility text size keeps the narrow header at
// any width.
bool usesWideHeader(int screenWidth, DynamicTypeSize textSize) {
  return screenWidth >= wideHeaderMinimumWidth && !isAccessibilitySize(textSize);
}

std::string_view consoleDisplayName(emulator::EmulatorSystem system) {
  switch (system) {
  case emulator::EmulatorSystem::nes: return "NES / FC";
  case emulator::EmulatorSystem::gb: return "Game Boy";
  case emulator::EmulatorSystem::gbc: return "Game Boy Color";
  case emulator::EmulatorSystem::gba: return "Game Boy Advance";
  }
  return "";
}

EmulatorPlayerControlStates playerControlStates(const EmulatorPlayerSessionValues& v) {
  const bool operable = v.isReady && !v.isBusy;
  // With slot 2 selected and slots 1 and 3 available, save is on but load stays off.
  const bool canLoad = operable && v.availableSlots.contains(v.selectedSlot);
  const std::string_view pauseTitle = v.isPaused ? "emulator.resume" : "emulator.pause";
  // The title names what a press will do, while the sound icon shows the present state: muted
  // gives the muted icon with the unmute title.
  const std::string_view soundTitle = v.isMuted ? "emulator.unmute" : "emulator.mute";
  EmulatorPlayerControlStates states;
  states.pause = {v.isPaused ? playIcon : pauseIcon, pauseTitle, operable};
  states.sound = {v.isMuted ? soundOffIcon : soundOnIcon, soundTitle, operable};
  states.save = {saveIcon, "emulator.save", operable};
  states.load = {loadIcon, "emulator.load", canLoad};
  states.slotPickerEnabled = operable;
  states.menu = {{
      {"", pauseTitle, operable},
      // The menu's sound item still works while a save runs.
      {"", soundTitle, v.isReady},
      {"", "emulator.save", operable},
      {"", "emulator.load", canLoad},
      {"", "emulator.licenses", true},
  }};
  return states;
}

bool acceptsDesktopInput(const EmulatorPlayerInputGate& g) {
  return g.isReady && !g.isBusy && !g.hasError && !g.showsLicenses && !g.showsControllerSheet;
}

PictureRect fittedPictureRect(double areaWidth, double areaHeight, double aspectRatio) {
  // The negated test also turns away a NaN ratio, which a plain "<= 0" would let through.
  if (areaWidth <= 0 || areaHeight <= 0 || !(aspectRatio > 0)) return {};
  double width = areaWidth;
  double height = width / aspectRatio;
  // Full width is tried first. An 800 by 400 area at ratio 1.5 would need a height of 533, so
  // height becomes 400, width 600 and x 100.
  if (height > areaHeight) {
    height = areaHeight;
    width = height * aspectRatio;
  }
  return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

double pictureAspectRatio(std::optional<double> displayAspect, int frameWidth, int frameHeight) {
  if (displayAspect && *displayAspect > 0) return *displayAspect;
  // Without a usable frame size the ratio is square, which also avoids dividing by zero.
  if (frameWidth <= 0 || frameHeight <= 0) return 1;
  return double(frameWidth) / double(frameHeight);
}

} // namespace gameplayer
