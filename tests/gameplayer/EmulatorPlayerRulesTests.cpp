// The player's plain rules: header layout, control states, the input gate,
// the fitted picture and the slot number text.
#include <gtest/gtest.h>

#include "gameplayer/EmulatorPlayerRules.h"
#include "gameplayer/EmulatorPlayerText.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

namespace gameplayer {
namespace {

// Calls the player's free functions with plain values and compares what they return, without a
// window or a running game. The tests go from the header layout, console names and control states
// to the input gate, the picture rectangle and the slot text. They do not depend on each other's
// order. The slot text test alone touches shared state, the standard user defaults, and resets
// them before and after.
TEST(EmulatorPlayerRulesTest, PlaybackControlsJoinTheFirstRowFrom700Points) {
  EXPECT_FALSE(usesWideHeader(699, DynamicTypeSize::large));
  EXPECT_TRUE(usesWideHeader(700, DynamicTypeSize::large));
  EXPECT_TRUE(usesWideHeader(1920, DynamicTypeSize::xxxLarge));
  EXPECT_FALSE(usesWideHeader(1920, DynamicTypeSize::accessibility1)) << "an enlarged text scale keeps two rows";
}

TEST(EmulatorPlayerRulesTest, ConsoleNamesAreFixed) {
  EXPECT_EQ(consoleDisplayName(emulator::EmulatorSystem::nes), "NES / FC");
  EXPECT_EQ(consoleDisplayName(emulator::EmulatorSystem::gb), "Game Boy");
  EXPECT_EQ(consoleDisplayName(emulator::EmulatorSystem::gbc), "Game Boy Color");
  EXPECT_EQ(consoleDisplayName(emulator::EmulatorSystem::gba), "Game Boy Advance");
}

TEST(EmulatorPlayerRulesTest, ControlsFollowReadyBusyAndTheSlots) {
  struct Case {
    const char* name;
    EmulatorPlayerSessionValues values;
    bool pause, sound, save, load, picker;
    // In menu order. Item 3 follows the load button in every row, item 4 stays enabled even when
    // nothing is ready, and item 1 stays enabled while busy although the sound button does not.
    std::array<bool, 5> menu;
  };
  // Load needs the selected slot itself to be saved: with slot 2 saved it is enabled for selection
  // 2 and disabled for selection 3. Being busy disables it even though slot 1 is there.
  const std::vector<Case> cases{
      {"not ready", {.isReady = false}, false, false, false, false, false, {false, false, false, false, true}},
      {"ready, no slot saved", {.isReady = true}, true, true, true, false, true, {true, true, true, false, true}},
      {"busy",
       {.isReady = true, .isBusy = true, .availableSlots = {1}},
       false,
       false,
       false,
       false,
       false,
       {false, true, false, false, true}},
      {"slot 2 saved, 2 selected",
       {.isReady = true, .selectedSlot = 2, .availableSlots = {2}},
       true,
       true,
       true,
       true,
       true,
       {true, true, true, true, true}},
      {"slot 2 saved, 3 selected",
       {.isReady = true, .selectedSlot = 3, .availableSlots = {2}},
       true,
       true,
       true,
       false,
       true,
       {true, true, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto states = playerControlStates(c.values);
    EXPECT_EQ(states.pause.enabled, c.pause);
    EXPECT_EQ(states.sound.enabled, c.sound);
    EXPECT_EQ(states.save.enabled, c.save);
    EXPECT_EQ(states.load.enabled, c.load);
    EXPECT_EQ(states.slotPickerEnabled, c.picker);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(states.menu[i].enabled, c.menu[i]) << "menu item " << i;
  }
  const auto paused = playerControlStates({.isReady = true, .isPaused = true, .isMuted = true});
  EXPECT_EQ(paused.pause.titleKey, "emulator.resume");
  EXPECT_EQ(paused.sound.titleKey, "emulator.unmute");
  EXPECT_EQ(paused.menu[0].titleKey, "emulator.resume");
  // The icon has to change along with the title, so the paused one is compared with the running
  // one and no icon name is fixed here.
  EXPECT_NE(paused.pause.iconName, playerControlStates({.isReady = true}).pause.iconName);
  EXPECT_EQ(paused.menu[4].titleKey, "emulator.licenses");
}

TEST(EmulatorPlayerRulesTest, DesktopInputOnlyWithNothingOverTheGame) {
  // The accepted case comes first; each line after it changes one flag, so a refusal can only come
  // from that flag.
  EXPECT_TRUE(acceptsDesktopInput({.isReady = true}));
  EXPECT_FALSE(acceptsDesktopInput({.isReady = false}));
  EXPECT_FALSE(acceptsDesktopInput({.isReady = true, .isBusy = true}));
  EXPECT_FALSE(acceptsDesktopInput({.isReady = true, .hasError = true}));
  EXPECT_FALSE(acceptsDesktopInput({.isReady = true, .showsLicenses = true}));
  EXPECT_FALSE(acceptsDesktopInput({.isReady = true, .showsControllerSheet = true}));
}

// In numbers: 900 high at 160/144 is 1000 wide, and the 600 left over is split into 300 on each
// side. 480 wide at 1.5 is 320 high, which leaves 340 above and below.
TEST(EmulatorPlayerRulesTest, PictureFitsTheAreaCentred) {
  // A Game Boy frame in a wide window: fitted to the height, black on both sides.
  EXPECT_EQ(fittedPictureRect(1600, 900, 160.0 / 144.0), (PictureRect{0.5 * (1600 - 1000), 0, 1000, 900}));
  // A Game Boy Advance frame in a tall window: fitted to the width, centred vertically.
  EXPECT_EQ(fittedPictureRect(480, 1000, 1.5), (PictureRect{0, 340, 480, 320}));
  // An area without width gives the default rectangle.
  EXPECT_EQ(fittedPictureRect(0, 100, 1.5), PictureRect{});
  EXPECT_DOUBLE_EQ(pictureAspectRatio(std::nullopt, 256, 240), 256.0 / 240.0);
  EXPECT_DOUBLE_EQ(pictureAspectRatio(4.0 / 3.0, 256, 240), 4.0 / 3.0);
  // A reported ratio of 0 counts as none, so the frame size decides: 240 / 160 = 1.5.
  EXPECT_DOUBLE_EQ(pictureAspectRatio(0.0, 240, 160), 1.5);
}

TEST(EmulatorPlayerRulesTest, SlotNumbersGoThroughTheCheckedFormatter) {
  testsupport::TempTalvoHome home;
  // Drops standard defaults an earlier test may have left, now that the temporary home is in
  // place.
  runtime::UserDefaults::resetStandard();
  EXPECT_EQ(slotNumberText(1), "1");
  EXPECT_EQ(slotNumberText(3), "3");
  runtime::UserDefaults::resetStandard();
}

} // namespace
} // namespace gameplayer
