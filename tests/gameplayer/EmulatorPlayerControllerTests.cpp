// The on-screen controller over a running game, driven with real pointer
// input: a held button reaches the game's key mask, the paused game says so on
// the controller's status line, and the opacity sheet pauses keyboard input
// until Cancel.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../virtualcontroller/PointerDriving.h"
#include "TestRoms.h"
#include "gameplayer/EmulatorPictureView.h"
#include "gameplayer/EmulatorPlayerView.h"
#include "gameplayer/EmulatorSaveGuard.h"
#include "language/AppLanguage.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/PaintedFrame.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/views/VirtualControllerOpacitySheet.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

namespace gameplayer {
namespace {

namespace fs = std::filesystem;
using namespace pointerdriving;
using testsupport::namedButton;
using testsupport::namedWidget;

// Runs a real player in a real window over a temporary home, with settings reset before and after
// so that tests do not affect each other.
class EmulatorPlayerControllerTest : public ::testing::Test {
protected:
  EmulatorPlayerControllerTest() {
    // Has to be set before the player is built. GStreamer's fakesink discards the sound, so no
    // audio device is needed.
    g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
    runtime::UserDefaults::resetStandard();
  }
  ~EmulatorPlayerControllerTest() override {
    // The window does not own the player, which belongs to a unique_ptr, so it is detached before
    // either is destroyed.
    if (window) window->unset_child();
    player.reset();
    window.reset();
    // Saves may still be pending after the player is gone. Waiting here keeps the home folder in
    // place for them, since members are destroyed only after this body ends.
    testsupport::spinUntil([] { return EmulatorSaveGuard::pending() == 0; });
    runtime::UserDefaults::resetStandard();
  }

  // Writes a small game, opens it and returns once the session is ready and a first picture has
  // arrived.
  void show() {
    const fs::path path = home.path() / "Game.gba";
    ASSERT_TRUE(runtime::writeFileAtomically(path, testroms::gameBoyAdvanceRom()));
    auto game = emulator::EmulatorGame::make(foundation::URL::fileURL(path.string()), "Game.gba");
    ASSERT_TRUE(game);
    fs::create_directories(home.path() / "licenses");
    player = std::make_unique<EmulatorPlayerView>(EmulatorPlayerViewInputs{
        .game = *game,
        .onClose = [] {},
        .gamepads = [this]() -> const GamepadList& { return pads; },
        .licensesFolder = home.path() / "licenses",
    });
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 700);
    window->set_child(*player);
    window->present();
    TALVO_WAIT_UNTIL(player->session().isReady() && player->pictureView().hasPicture());
  }

  testsupport::TempTalvoHome home;
  // The player's callback hands out a reference to this list, so it is declared before the player
  // and outlives it.
  GamepadList pads;
  std::unique_ptr<EmulatorPlayerView> player;
  std::unique_ptr<Gtk::Window> window;
};

TEST_F(EmulatorPlayerControllerTest, TheControllerPlaysTheGameAndItsSheetPausesTheKeyboard) {
  show();
  auto& session = player->session();
  auto& controller = session.controller();
  auto& overlay = player->controllerOverlay();
  EXPECT_FALSE(overlay.get_visible()) << "a game's controller starts hidden";
  controller.show();
  // Visible is not enough: the controls also need their frames, because the press below is aimed
  // at the middle of one.
  TALVO_WAIT_UNTIL(overlay.get_visible() && overlay.content().frameOf("joystick").has_value());
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*window));
  auto& content = overlay.content();
  ASSERT_FALSE(content.buttonIDs().empty());

  const auto button = *content.frameOf(content.buttonIDs().front());
  ASSERT_TRUE(pressAt(content, button.midX(), button.midY()));
  // The press reaches the session through the main loop, so the mask is waited for instead of
  // being read at once.
  TALVO_WAIT_UNTIL(session.input().virtualControllerMask() != 0u);
  ASSERT_TRUE(release());
  TALVO_WAIT_UNTIL(session.input().virtualControllerMask() == 0u);

  session.togglePause();
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Label>(content, "virtualController.status").get_visible());
  EXPECT_EQ(std::string(namedWidget<Gtk::Label>(content, "virtualController.status").get_text()),
            AppLanguage::localized("emulator.paused"));
  session.togglePause();
  TALVO_WAIT_UNTIL(!session.isPaused());

  // Shows that keys were accepted before, so the refusal below comes from the sheet.
  ASSERT_TRUE(player->acceptsDesktopInput());
  // The request is handed straight to the controller; real pointer input comes back with the click
  // on Cancel.
  controller.handle({VirtualControllerOverlayEvent::OpacityRequested{}});
  // The sheet is built in steps, so each pointer is checked before the next is used, and the click
  // needs the sheet mapped.
  TALVO_WAIT_UNTIL(overlay.opacitySheet() && overlay.opacitySheet()->sheet() &&
                   overlay.opacitySheet()->sheet()->get_mapped());
  EXPECT_FALSE(player->acceptsDesktopInput()) << "keys pause while the sheet is up";
  auto* sheet = overlay.opacitySheet()->sheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(testsupport::waitForPaintedFrame(*sheet));
  ASSERT_TRUE(clickOn(namedButton(*sheet, "virtualController.opacityCancel")));
  TALVO_WAIT_UNTIL(!controller.opacityEditing().showsSheet());
  EXPECT_TRUE(player->acceptsDesktopInput());
}

} // namespace
} // namespace gameplayer
