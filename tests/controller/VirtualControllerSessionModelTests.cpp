// The virtual controller's session model on the native road: binding to a
// console, sessions, presses and releases reaching the receiver, and turbo.
#include <gtest/gtest.h>

#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

#include <cmath>

#include <vector>

namespace {

using Event = VirtualControllerOverlayEvent;
using Kind = ControllerKeyTransition::Kind;

// Holds just the two fields the tests compare. The defaulted equality lets a whole vector be
// checked at once, so a missing, extra or reordered transition fails the test.
struct Received {
  Kind kind;
  std::string code;
  bool operator==(const Received&) const = default;
};

class VirtualControllerNativeTest : public ::testing::Test {
protected:
  VirtualControllerNativeTest()
      : defaults(folder.path() / "defaults.json"), store(folder.path() / "VirtualController"), model(store, defaults) {}

  // Flattens each batch into one list: the tests see the order of the transitions, but not which
  // of them arrived together.
  void attach(ControllerProfileScope scope) {
    model.nativeRoad().attach(scope, [this](const std::vector<ControllerKeyTransition>& batch) {
      for (const auto& transition : batch) received.push_back({transition.kind, transition.code});
    });
  }

  // The declaration order matters: the defaults and the store take their paths from the folder,
  // and the model takes both, so each member must be built after the ones it uses. Destruction
  // runs backwards and lets the folder go after them.
  testsupport::TempFolder folder;
  runtime::UserDefaults defaults;
  ControllerProfileStore store;
  VirtualControllerSessionModel model;
  std::vector<Received> received;
};

TEST_F(VirtualControllerNativeTest, BindsToAConsoleAndOffersItsKeys) {
  EXPECT_FALSE(model.isNativeMode());
  model.nativeRoad().attach(ControllerProfileScope::browser, [](const auto&) {});
  EXPECT_FALSE(model.isNativeMode()) << "the browser scope is no native road";

  attach(ControllerProfileScope::emulatorNES);
  EXPECT_TRUE(model.isNativeMode());
  EXPECT_TRUE(model.expandedControlsEnabled());
  EXPECT_EQ(model.profile().scope, ControllerProfileScope::emulatorNES);
  // Eight keys here against ten for the GBA below; the two extra ones are l and r.
  EXPECT_EQ(model.nativeRoad().consoleKeyChoices().size(), 8u);
  EXPECT_EQ(model.selectedProfileKey(), "talvo.virtualController.selectedProfileID.v1.emulator.nes");
  EXPECT_FALSE(model.configuration().isVisible);
  EXPECT_EQ(model.configuration().sessionID, "unbound") << "no session while hidden";

  attach(ControllerProfileScope::emulatorGBA);
  const auto keys = model.nativeRoad().consoleKeyChoices();
  ASSERT_EQ(keys.size(), 10u);
  // The position is part of the check: index 6 must be l, and index 4 must read as "A" further
  // down.
  EXPECT_EQ(keys[6], ControllerKey::console(ControllerConsoleButton::l));
  EXPECT_EQ(VirtualControllerLocalization::keyDisplayName(ControllerKey::letter('j')), "J");
  EXPECT_EQ(VirtualControllerLocalization::keyDisplayName(ControllerKey::controlLeft()), "Ctrl");
  EXPECT_EQ(VirtualControllerLocalization::keyDisplayName(keys[4]), "A");
}

TEST_F(VirtualControllerNativeTest, PressesReachTheReceiverAndEveryReleaseSendsTheKeyUps) {
  attach(ControllerProfileScope::emulatorGB);
  // This press is dropped, not kept for later: after show() the receiver gets a single ConsoleA
  // down, from the second press.
  model.handle({Event::ButtonChanged{"console-a", "touch-1", true}});
  EXPECT_TRUE(received.empty()) << "no session while hidden";

  model.show();
  ASSERT_TRUE(model.canSendInput());
  model.handle({Event::ButtonChanged{"console-a", "touch-1", true}});
  // An id the profile lacks adds no transition and does not end the session, since the stick on
  // the next line still gets through.
  model.handle({Event::ButtonChanged{"no-such-button", "touch-2", true}});
  // Negative y points up, so a full tilt to (0, -1) arrives as ConsoleUp.
  model.handle({Event::JoystickChanged{"stick", 0, -1}});
  EXPECT_EQ(received, (std::vector<Received>{{Kind::down, "ConsoleA"}, {Kind::down, "ConsoleUp"}}));

  received.clear();
  // Going inactive must let go of both held keys, or the console would keep them pressed. The loop
  // checks the kinds alone, so the order of the two key ups is left open.
  model.setAppActive(false);
  EXPECT_FALSE(model.canSendInput());
  EXPECT_EQ(received.size(), 2u);
  for (const auto& transition : received) EXPECT_EQ(transition.kind, Kind::up);
  EXPECT_EQ(model.configuration().status,
            VirtualControllerLocalization::string("controller.controllerPaused", model.configuration().languageTag));

  model.setAppActive(true);
  EXPECT_TRUE(model.canSendInput()) << "a new session begins";
  received.clear();
  model.handle({Event::ButtonChanged{"console-b", "touch-3", true}});
  // An explicit release sends the key up and also ends the session. Input stays off until
  // beginSessionIfPossible is called, whereas coming back to the foreground above began a session
  // by itself.
  model.releaseAll(ControllerReleaseReason::rotation, "rotation");
  EXPECT_EQ(received, (std::vector<Received>{{Kind::down, "ConsoleB"}, {Kind::up, "ConsoleB"}}));
  EXPECT_FALSE(model.canSendInput());
  model.beginSessionIfPossible();
  EXPECT_TRUE(model.canSendInput());
}

TEST_F(VirtualControllerNativeTest, NativeTurboTogglesWithPlayTime) {
  attach(ControllerProfileScope::emulatorNES);
  model.show();
  const ControllerBinding a{{ControllerKey::console(ControllerConsoleButton::a)}};
  ASSERT_TRUE(model.nativeRoad().pressTurbo("console-a", "touch-1", a, 10));
  ASSERT_TRUE(model.nativeRoad().pressTurbo("console-a", "touch-2", a, 10)); // joins the same rhythm
  // A source belongs to one button at a time: touch-1 is already held by console-a, so using it
  // for console-b is an error.
  EXPECT_EQ(model.nativeRoad().pressTurbo("console-b", "touch-1", a, 10).error().kind,
            ControllerInputError::Kind::invalidSourceIdentifier);
  // Drops what the presses sent, so that the counting starts with the key held down and the first
  // toggle is a key up.
  received.clear();

  // Rate 10 at 60 frames per second: a toggle every third frame.
  for (const double skipped : {0.0, -1.0, 1.5, std::nan("")}) model.nativeRoad().advanceTurbo(skipped);
  // Ten presses a second give 0.1 s per press and 0.05 s per half, which is three frames of 1/60
  // s. Two frames reach about 0.033 s and send nothing. The odd steps before must add no time
  // either: 1.5 s alone would cover thirty halves.
  model.nativeRoad().advanceTurbo(1.0 / 60);
  model.nativeRoad().advanceTurbo(1.0 / 60);
  EXPECT_TRUE(received.empty());
  model.nativeRoad().advanceTurbo(1.0 / 60);
  EXPECT_EQ(received, (std::vector<Received>{{Kind::up, "ConsoleA"}}));
  for (int frame = 0; frame < 3; ++frame) model.nativeRoad().advanceTurbo(1.0 / 60);
  EXPECT_EQ(received.back(), (Received{Kind::down, "ConsoleA"}));

  // The group lives as long as one source holds it: the first lift leaves one source, the second
  // removes the group. Both lifts go through the model although the presses went straight to the
  // native road.
  model.handle({Event::ButtonChanged{"console-a", "touch-1", false}});
  EXPECT_EQ(model.nativeRoad().turboGroups().at("console-a").sources.size(), 1u);
  model.handle({Event::ButtonChanged{"console-a", "touch-2", false}});
  EXPECT_TRUE(model.nativeRoad().turboGroups().empty());
}

} // namespace
