#pragma once
// The player screen's decisions as plain functions: where the playback
// controls stand, what each control shows and when it is off, when keyboard
// and gamepad reach the game, and how the picture fits its area.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/compat/TextSize.h"
#include "emulator/EmulatorSystem.h"

namespace gameplayer {

// From this width the playback controls join the header's first row.
inline constexpr int wideHeaderMinimumWidth = 700;
bool usesWideHeader(int screenWidth, DynamicTypeSize textSize);

// The fixed console names, the same in every language.
std::string_view consoleDisplayName(emulator::EmulatorSystem system);

// What the controls read from the session.
struct EmulatorPlayerSessionValues {
  bool isReady = false;
  bool isPaused = false;
  bool isBusy = false;
  bool isMuted = false;
  std::int64_t selectedSlot = 1;
  std::set<std::int64_t> availableSlots = {};
};

struct EmulatorPlayerControlState {
  std::string_view iconName; // theme icon; empty for text-only items
  std::string_view titleKey; // label, tooltip or menu title
  bool enabled = true;
};

struct EmulatorPlayerControlStates {
  EmulatorPlayerControlState pause, sound, save, load;
  bool slotPickerEnabled = true;
  // The menu's five items, in order: pause, sound, save, load, licences.
  std::array<EmulatorPlayerControlState, 5> menu;
};
EmulatorPlayerControlStates playerControlStates(const EmulatorPlayerSessionValues& values);

// Keyboard and gamepad reach the game only with nothing over it.
struct EmulatorPlayerInputGate {
  bool isReady = false;
  bool isBusy = false;
  bool hasError = false;
  bool showsLicenses = false;
  bool showsControllerSheet = false;
};
bool acceptsDesktopInput(const EmulatorPlayerInputGate& gate);

struct PictureRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};
// The largest rectangle of the aspect ratio (width over height) inside the area, centred.
PictureRect fittedPictureRect(double areaWidth, double areaHeight, double aspectRatio);
// The display aspect when the engine gives one, else the frame's own.
double pictureAspectRatio(std::optional<double> displayAspect, int frameWidth, int frameHeight);

} // namespace gameplayer
