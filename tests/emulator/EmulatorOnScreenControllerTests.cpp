// A game's on-screen controller over the real core: presses on its buttons
// and its stick, as the overlay reports them, become the key mask the core
// plays with, which the test ROM writes to its battery memory.
#include <gtest/gtest.h>

#include "ManualTickScheduler.h"
#include "TestRoms.h"
#include "emulator/EmulatorSessionModel.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <glib.h>

#include <filesystem>

namespace emulator {
namespace {

using Event = VirtualControllerOverlayEvent;

class EmulatorOnScreenControllerTest : public ::testing::Test {
protected:
  EmulatorOnScreenControllerTest() {
    g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
    runtime::UserDefaults::resetStandard();
  }
  ~EmulatorOnScreenControllerTest() override { runtime::UserDefaults::resetStandard(); }

  std::unique_ptr<EmulatorSessionModel> startedGBA() {
    const auto path = home.path() / "game.gba";
    EXPECT_TRUE(runtime::writeFileAtomically(path, testroms::gameBoyAdvanceRom()));
    EmulatorSessionModel::Options options;
    options.tickScheduler = std::make_unique<ManualTickScheduler>(clock);
    options.validationEnabled = false;
    auto session = std::make_unique<EmulatorSessionModel>(
        *EmulatorGame::make(foundation::URL::fileURL(path.string()), "game.gba"), std::move(options));
    session->start();
    EXPECT_TRUE(testsupport::spinUntil([&] { return session->isReady() || session->error(); }));
    return session;
  }
  // The id of the profile's button bound to the console button alone.
  static std::optional<std::string> buttonFor(const VirtualControllerSessionModel& controller,
                                              ControllerConsoleButton console) {
    for (const auto& button : controller.profile().buttons)
      if (button.binding.keys == std::vector{ControllerKey::console(console)}) return button.id;
    return std::nullopt;
  }
  void runTick() {
    ASSERT_TRUE(fireTick(clock));
    TALVO_WAIT_UNTIL(clock.pending != nullptr);
  }
  std::uint32_t batteryPad(EmulatorSessionModel& session) {
    session.saveBattery();
    EXPECT_TRUE(testsupport::spinUntil([&] { return session.battery().isIdle(); }));
    const auto battery = session.store()->read(std::nullopt);
    if (!battery || battery->size() < 2) return 0xFFFFFFFF;
    return (*battery)[0] | (((*battery)[1] & 0x03u) << 8);
  }

  testsupport::TempTalvoHome home;
  ManualTickScheduler::Clock clock;
};

TEST_F(EmulatorOnScreenControllerTest, ButtonAndStickPressesReachTheCoresKeyMaskAndLeaveWithTheRelease) {
  auto session = startedGBA();
  ASSERT_TRUE(session->isReady()) << session->error().value_or("");
  auto& controller = session->controller();
  ASSERT_TRUE(controller.isNativeMode());
  const auto a = buttonFor(controller, ControllerConsoleButton::a);
  ASSERT_TRUE(a) << "the console profile has an A button";

  // Hidden, the controller takes nothing.
  controller.handle({Event::ButtonChanged{*a, "touch/1", true}});
  EXPECT_EQ(session->input().virtualControllerMask(), 0u);

  controller.show();
  ASSERT_TRUE(controller.configuration().isEnabled);
  controller.handle({Event::ButtonChanged{*a, "touch/1", true}});
  controller.handle({Event::JoystickChanged{"touch/2", 0, -0.9}});
  EXPECT_EQ(session->input().virtualControllerMask(), EmulatorKeyMask::a | EmulatorKeyMask::up);
  EXPECT_EQ(session->input().keyMask(), EmulatorKeyMask::a | EmulatorKeyMask::up);
  runTick();
  runTick();
  EXPECT_EQ(batteryPad(*session), EmulatorKeyMask::a | EmulatorKeyMask::up);

  // Lifting the button and letting the stick go leave nothing held, in the core too.
  controller.handle({Event::ButtonChanged{*a, "touch/1", false}});
  controller.handle({Event::JoystickChanged{"touch/2", 0, 0}});
  EXPECT_EQ(session->input().virtualControllerMask(), 0u);
  runTick();
  runTick();
  EXPECT_EQ(batteryPad(*session), 0u);

  // Hiding while a button is held releases it.
  controller.handle({Event::ButtonChanged{*a, "touch/3", true}});
  EXPECT_EQ(session->input().virtualControllerMask(), EmulatorKeyMask::a);
  controller.hide();
  EXPECT_EQ(session->input().virtualControllerMask(), 0u);
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

} // namespace
} // namespace emulator
