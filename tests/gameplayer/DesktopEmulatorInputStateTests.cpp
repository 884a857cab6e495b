// The keyboard and gamepad state machine: masks only on change, a source
// counts again only once seen neutral, Space toggles once per press.
#include <gtest/gtest.h>

#include "emulator/EmulatorSystem.h"
#include "gameplayer/DesktopEmulatorInputState.h"
#include "gameplayer/DesktopEmulatorKeys.h"

namespace gameplayer {
namespace {

namespace Mask = emulator::EmulatorKeyMask;

// Hardware keycodes as X reports them.
constexpr unsigned W = 25, S = 39, J = 44, Up = 111, Space = 65, ControlL = 37, AltR = 108, SuperL = 133, ShiftL = 50,
                   F = 41;

// Records what the state machine sends out. The callbacks and the gamepad source capture this, so
// a Harness has to stay where it was built. The constructor brings the state to available, running
// and focused with nothing held, then clears the masks published on the way, so that a test counts
// only its own.
struct Harness {
  std::vector<std::uint32_t> published;
  int pauses = 0;
  GamepadList pads;
  DesktopEmulatorInputState state{
      {.input = [this](std::uint32_t mask) { published.push_back(mask); }, .togglePause = [this] { ++pauses; }}};
  Harness() {
    state.setGamepads([this]() -> const GamepadList& { return pads; });
    state.configure(true, true, 0);
    state.setFocused(true);
    state.poll();
    published.clear();
  }
  // Asks the state, not the recorded list, which is empty until something changes.
  std::uint32_t mask() const { return state.lastMask(); }
  void press(unsigned key, bool modifier = false) { state.keyPressed(key, modifier); }
  void release(unsigned key) { state.keyReleased(key); }
};

TEST(DesktopEmulatorInputStateTest, KeysByPlacePublishOnlyChanges) {
  Harness h;
  h.press(W);
  h.press(Up);
  EXPECT_EQ(h.published, std::vector<std::uint32_t>{Mask::up}) << "W and Up together publish Up once";
  h.release(W);
  // Two keys feed the same button, so it stays down until the last of them is up.
  EXPECT_EQ(h.mask(), Mask::up);
  h.release(Up);
  EXPECT_EQ(h.mask(), 0u);
  h.press(W);
  h.press(S);
  EXPECT_EQ(h.mask(), Mask::up | Mask::down) << "opposite pairs are the runtime's to clear";
  h.press(W); // a repeat
  // The four are up, nothing, up, and up with down. Releasing W while Up was held and the repeated
  // W changed no mask, so neither was published.
  EXPECT_EQ(h.published.size(), 4u);
  // Shift does not block.
  h.release(W);
  h.release(S);
  h.press(ShiftL);
  h.press(J);
  EXPECT_EQ(h.mask(), Mask::a);
  // F has no place in the key table and is left to others, while a repeated J is still consumed
  // although it changes nothing.
  EXPECT_EQ(h.state.keyPressed(F, false), DesktopEmulatorInputState::KeyResult::passedOn);
  EXPECT_EQ(h.state.keyPressed(J, false), DesktopEmulatorInputState::KeyResult::consumed);
}

// Each case starts with W held, interrupts once, and expects the button to be let go at once.
// After that the keyboard counts for nothing until every game key has been up.
TEST(DesktopEmulatorInputStateTest, InterruptionsNeedEveryGameKeyReleasedOnce) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> interrupt;
  };
  const std::vector<Case> cases{
      {"new reset counter", [](Harness& h) { h.state.configure(true, true, 1); }},
      {"pause and resume",
       [](Harness& h) {
         // Ends in the very configuration it started from, so the passing pause alone has to cause
         // the interruption.
         h.state.configure(true, false, 0);
         h.state.configure(true, true, 0);
       }},
      {"control press", [](Harness& h) { h.press(ControlL); }},
      {"right alt press", [](Harness& h) { h.press(AltR); }},
      {"super press", [](Harness& h) { h.press(SuperL); }},
      {"press carrying control", [](Harness& h) { h.press(F, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.press(W);
    ASSERT_EQ(h.mask(), Mask::up);
    c.interrupt(h);
    EXPECT_EQ(h.mask(), 0u);
    h.press(W); // the key repeats while held
    // J is a new press, but it comes while W is still down and so does not count. It stays ignored
    // after W is released, until it is itself released and pressed again.
    h.press(J);
    h.state.poll();
    EXPECT_EQ(h.mask(), 0u) << "nothing counts while a key held across the interruption is down";
    // Sent in every case, including those where Control was never pressed, so releasing a key that
    // is not held has to do no harm.
    h.release(ControlL);
    h.release(W);
    EXPECT_EQ(h.mask(), 0u);
    h.release(J);
    h.press(J);
    EXPECT_EQ(h.mask(), Mask::a) << "a fresh press counts once all were up";
  }
}

TEST(DesktopEmulatorInputStateTest, FocusLossForgetsHeldKeysAndTheGateSendsNothing) {
  Harness h;
  h.press(W);
  // W is never released here, as its release would go to another window. Losing focus has to drop
  // it, or J would wait for it forever.
  h.state.setFocused(false);
  EXPECT_EQ(h.mask(), 0u);
  h.state.setFocused(true);
  h.state.poll();
  h.press(J);
  EXPECT_EQ(h.mask(), Mask::a) << "releases made in another window are not waited for";

  // Unavailable: presses pass on, reset, and nothing is published.
  h.state.configure(false, true, 0);
  EXPECT_EQ(h.mask(), 0u);
  EXPECT_EQ(h.state.keyPressed(Space, false), DesktopEmulatorInputState::KeyResult::passedOn);
  EXPECT_EQ(h.pauses, 0);
  // Ends this press, so that the Space further down counts as a new one and not as a repeat.
  h.state.keyReleased(Space);
  // Paused: Space still toggles, game keys give nothing.
  h.state.configure(true, false, 0);
  h.release(J);
  h.press(W);
  EXPECT_EQ(h.mask(), 0u);
  h.press(Space);
  EXPECT_EQ(h.pauses, 1);
}

TEST(DesktopEmulatorInputStateTest, SpaceTogglesOncePerPhysicalPress) {
  Harness h;
  // Five presses with no release between them stand for one key held down. All are consumed, but
  // only the first toggles.
  for (int repeat = 0; repeat < 5; ++repeat)
    EXPECT_EQ(h.state.keyPressed(Space, false), DesktopEmulatorInputState::KeyResult::consumed);
  EXPECT_EQ(h.pauses, 1);
  h.release(Space);
  h.press(Space);
  EXPECT_EQ(h.pauses, 2);
  EXPECT_EQ(h.mask(), 0u) << "the pause key sets no button";
}

// Builds a snapshot that is neutral and mapped unless told otherwise.
GamepadSnapshot pad(std::string id, std::uint32_t buttons = 0, float x = 0, float y = 0, bool mapped = true) {
  GamepadSnapshot made;
  made.id = std::move(id);
  made.mapped = mapped;
  made.buttons = buttons;
  made.leftX = x;
  made.leftY = y;
  return made;
}

TEST(DesktopEmulatorInputStateTest, GamepadsCountOnceNeutralAndTheFirstChosenStays) {
  Harness h;
  // Connected with its stick pushed: nothing until neutral.
  h.pads = {pad("1", 0, 0.9f)};
  h.state.poll();
  EXPECT_EQ(h.mask(), 0u);
  // The state sees a pad only when polled, so the neutral stick needs a poll of its own before it
  // is pushed again.
  h.pads[0].leftX = 0;
  h.state.poll();
  h.pads[0].leftX = 0.9f;
  h.pads[0].set(GamepadButton::south, true);
  h.state.poll();
  EXPECT_EQ(h.mask(), Mask::right | Mask::a);
  EXPECT_EQ(h.state.selectedGamepad(), "1");

  // Another pad first in the list: the chosen one stays.
  h.pads.insert(h.pads.begin(), pad("2", static_cast<std::uint32_t>(GamepadButton::east)));
  h.state.poll();
  EXPECT_EQ(h.state.selectedGamepad(), "1");
  EXPECT_EQ(h.mask(), Mask::right | Mask::a);

  // Removed mid-press: released, and the other pad counts only once neutral.
  h.pads.erase(h.pads.begin() + 1);
  h.state.poll();
  EXPECT_EQ(h.state.selectedGamepad(), "2");
  EXPECT_EQ(h.mask(), 0u);
  h.pads[0].buttons = 0;
  h.state.poll();
  h.pads[0].set(GamepadButton::east, true);
  h.state.poll();
  EXPECT_EQ(h.mask(), Mask::b);

  // A pad without a mapping is never chosen.
  Harness other;
  other.pads = {pad("raw", static_cast<std::uint32_t>(GamepadButton::south), 0, 0, false)};
  other.state.poll();
  EXPECT_FALSE(other.state.selectedGamepad());
}

// The stick has to pass 0.35 to count: exactly 0.35 gives nothing, 0.36 a direction. Directional
// pad and stick are joined, so down on one and up on the other give both.
TEST(EmulatorGamepadTest, ButtonsAndDirectionsMapToConsoleButtons) {
  using B = GamepadButton;
  struct Case {
    std::uint32_t buttons;
    float x, y;
    std::uint32_t mask;
  };
  const auto bits = [](std::initializer_list<B> list) {
    std::uint32_t value = 0;
    for (B b : list) value |= static_cast<std::uint32_t>(b);
    return value;
  };
  const std::vector<Case> cases{
      {bits({B::south}), 0, 0, Mask::a},
      {bits({B::north}), 0, 0, Mask::a},
      {bits({B::east}), 0, 0, Mask::b},
      {bits({B::west}), 0, 0, Mask::b},
      {bits({B::leftShoulder, B::rightShoulder}), 0, 0, Mask::l | Mask::r},
      {bits({B::start}), 0, 0, Mask::start},
      {bits({B::rightTrigger}), 0, 0, Mask::start},
      {bits({B::select}), 0, 0, Mask::select},
      {bits({B::leftTrigger}), 0, 0, Mask::select},
      {bits({B::dpadUp, B::dpadLeft}), 0, 0, Mask::up | Mask::left},
      {0, 0.35f, -0.35f, 0},
      {0, 0.36f, 0, Mask::right},
      {0, -0.36f, 0, Mask::left},
      {0, 0, -0.36f, Mask::up}, // the devices' y grows downwards
      {0, 0, 0.36f, Mask::down},
      {bits({B::dpadDown}), 0, -0.9f, Mask::down | Mask::up},
  };
  for (const auto& c : cases) {
    GamepadSnapshot snapshot;
    snapshot.buttons = c.buttons;
    snapshot.leftX = c.x;
    snapshot.leftY = c.y;
    EXPECT_EQ(gamepadMask(snapshot), c.mask) << c.buttons << " " << c.x << " " << c.y;
  }
}

TEST(DesktopEmulatorKeysTest, TableAndModifiers) {
  EXPECT_EQ(desktopEmulatorKeys().size(), 15u);
  EXPECT_EQ(desktopEmulatorKeyBit(J), Mask::a);
  EXPECT_EQ(desktopEmulatorKeyBit(36), Mask::start);  // Return
  EXPECT_EQ(desktopEmulatorKeyBit(14), Mask::select); // 5
  // Space only toggles the pause, so it has no bit.
  EXPECT_FALSE(desktopEmulatorKeyBit(Space));
  for (unsigned key : {37u, 105u, 64u, 108u, 133u, 134u}) EXPECT_TRUE(isBlockingModifierKeycode(key)) << key;
  EXPECT_FALSE(isBlockingModifierKeycode(ShiftL));
}

} // namespace
} // namespace gameplayer
