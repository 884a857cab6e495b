// The player keeps its night colours whatever the desktop theme: on a light
// theme its controls and texts are still light on the black game area.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "TestRoms.h"
#include "gameplayer/EmulatorPlayerControls.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"

using testsupport::namedButton;

namespace gameplayer {
namespace {

// Opens the player in a real window with the dark preference switched off and waits until it has
// been painted. It then reads the computed text colour of five buttons and of the first child
// inside each, and holds both to one near-white threshold. At the end the session stops, the view
// is destroyed, and the main loop runs until no save is pending, while the temporary home still
// exists.
GdkRGBA colourOf(Gtk::Widget& widget) {
  GdkRGBA colour{};
  gtk_style_context_get_color(gtk_widget_get_style_context(widget.gobj()), &colour);
  return colour;
}

// Channels run from 0 to 1 and all three must pass, so pure yellow (1, 1, 0) is not light. Alpha
// is not looked at.
bool isLight(const GdkRGBA& colour) { return colour.red > 0.9 && colour.green > 0.9 && colour.blue > 0.9; }

TEST(EmulatorPlayerLookTest, ControlsAndTextsStayLightOnALightDesktopTheme) {
  // Set before the player is built, so it is in place whenever the audio side looks for it.
  g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
  auto settings = Gtk::Settings::get_default();
  ASSERT_TRUE(settings);
  settings->property_gtk_application_prefer_dark_theme() = false;
  testsupport::TempTalvoHome home;
  const auto path = home.path() / "Game.gba";
  ASSERT_TRUE(runtime::writeFileAtomically(path, testroms::gameBoyAdvanceRom()));
  auto player = std::make_unique<EmulatorPlayerView>(EmulatorPlayerViewInputs{
      .game = *emulator::EmulatorGame::make(foundation::URL::fileURL(path.string()), "Game.gba"),
      .onClose = [] {},
      .gamepads = []() -> const GamepadList& {
        // Static because the callback returns a reference, which has to outlive the call.
        static const GamepadList none;
        return none;
      },
      .licensesFolder = home.path(),
  });
  Gtk::Window window;
  window.set_default_size(900, 640);
  window.set_child(*player);
  window.present();
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*player));

  auto& controls = player->controls();
  for (Gtk::Button* control :
       {&controls.closeButton(), &namedButton(*player, "emulator.pause"), &namedButton(*player, "emulator.sound"),
        &namedButton(*player, "emulator.save"), &namedButton(*player, "emulator.load")}) {
    EXPECT_TRUE(isLight(colourOf(*control))) << control->get_name();
    // The icon inside takes the button's colour.
    auto* icon = control->get_first_child();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(isLight(colourOf(*icon))) << control->get_name();
  }
  player->session().stop();
  window.unset_child();
  player.reset();
  testsupport::spinUntil([] { return EmulatorSaveGuard::pending() == 0; });
}

} // namespace
} // namespace gameplayer
