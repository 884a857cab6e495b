/*
 * Checks the engine that turns what several input sources hold into batches of key-down and key-up
 * transitions. Each source has a name and a set of keys, and a key stays down as long as some
 * source holds it. Transitions are numbered within a session, so beginSession() must come before
 * anything can be pressed. A refused call returns an error and must leave the engine as it was.
 * The handler runs after the state is updated and may call back into the engine.
 */
#include <gtest/gtest.h>

#include "foundation/JsonCoding.h"

#include "controller/ControllerInputEngine.h"

namespace {

using Kind = ControllerKeyTransition::Kind;
using ErrorKind = ControllerInputError::Kind;

// One identifier is written in lowercase and the other in uppercase, and both must parse. The JSON
// test below expects the uppercase form on output.
const foundation::UUID sessionU = foundation::UUID::parse("5b0a3d6e-27c1-4e0b-9a51-0e4b2d7c8f10").value();
const foundation::UUID sessionV = foundation::UUID::parse("9C1D2E3F-4A5B-4C6D-8E7F-101112131415").value();

// One line per transition: "down ShiftLeft #1 m1".
std::string describe(const ControllerKeyTransition& t) {
  // The session, key value and location are left out, so tests that care about them look at the
  // transition itself.
  return fmt::format("{} {} #{} m{}", toRaw(t.kind), t.code, t.sequence, t.modifiers.rawValue);
}

class EngineTest : public testing::Test {
protected:
  // Must be declared before the engine: members are destroyed in reverse order, so the vector
  // outlives the engine whose handler writes to it.
  std::vector<std::vector<ControllerKeyTransition>> batches;
  ControllerInputEngine engine{[this](const auto& batch) { batches.push_back(batch); }};

  std::vector<std::string> lastBatch() const {
    std::vector<std::string> lines;
    // Without this check back() would be called on an empty vector, which is undefined.
    if (batches.empty()) return lines;
    for (const auto& t : batches.back()) lines.push_back(describe(t));
    return lines;
  }
  static ControllerBinding binding(std::string_view expression) {
    return ControllerBinding::fromExpression(expression).value();
  }
  // Takes a snapshot, runs the call, and then expects the given error with no new batch and the
  // same sequence, pressed codes and source count. Axes and joystick sectors are not compared.
  void expectUnchanged(const std::function<ControllerInputEngine::Result()>& operation, ControllerInputError error) {
    const auto batchCount = batches.size();
    const auto sequence = engine.sequence();
    const auto pressed = engine.pressedCodes();
    const auto sources = engine.sourceCount();
    const auto result = operation();
    // Leaves this helper but not the calling test, which goes on with its next step.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), error);
    EXPECT_EQ(batches.size(), batchCount);
    EXPECT_EQ(engine.sequence(), sequence);
    EXPECT_EQ(engine.pressedCodes(), pressed);
    EXPECT_EQ(engine.sourceCount(), sources);
  }
};

// Pressing and setting a source report an error, while the release calls return quietly.
// releaseAll() records its reason even when nothing was held.
TEST_F(EngineTest, NothingFlowsWithoutASession) {
  expectUnchanged([&] { return engine.press("a", binding("w")); }, ControllerInputError::of(ErrorKind::noActiveSession));
  expectUnchanged([&] { return engine.setSource("a", {}); }, ControllerInputError::of(ErrorKind::noActiveSession));
  engine.release("a");
  engine.releaseAll(ControllerReleaseReason::hidden);
  EXPECT_TRUE(batches.empty());
  EXPECT_EQ(engine.lastReleaseReason(), ControllerReleaseReason::hidden);
}

TEST_F(EngineTest, SharedKeysGoUpWithTheirLastHolder) {
  engine.beginSession(sessionU);
  ASSERT_TRUE(engine.press("a", binding("shift+w")));
  // The modifier state is the one after the transition, so the Shift line already shows m1 when
  // Shift goes down and m0 when it goes up.
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down ShiftLeft #1 m1", "down KeyW #2 m1"}));
  EXPECT_EQ(batches.back().front().sessionID, sessionU);

  ASSERT_TRUE(engine.press("b", binding("w")));
  // KeyW is already down through "a", so the second holder causes no batch.
  EXPECT_EQ(batches.size(), 1u);
  engine.release("a");
  // Only Shift goes up, because "b" still holds KeyW.
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up ShiftLeft #3 m0"}));
  EXPECT_TRUE(engine.isPressed("KeyW"));
  engine.release("b");
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyW #4 m0"}));
  EXPECT_TRUE(engine.pressedCodes().empty());
}

TEST_F(EngineTest, ReleaseAllLetsMainKeysGoFirstMostRecentFirst) {
  engine.beginSession(sessionU);
  ASSERT_TRUE(engine.press("a", binding("w+shift+d")));
  // Shift was typed second but goes down first, so KeyW and KeyD arrive with the modifier already
  // set.
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down ShiftLeft #1 m1", "down KeyW #2 m1", "down KeyD #3 m1"}));
  engine.releaseAll(ControllerReleaseReason::editing);
  // The main keys go up in reverse order while Shift is still down (m1). If Shift went first,
  // their key-ups would no longer carry the modifier.
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyD #4 m1", "up KeyW #5 m1", "up ShiftLeft #6 m0"}));
  EXPECT_EQ(engine.lastReleaseReason(), ControllerReleaseReason::editing);
  // The sequence runs on within the session.
  ASSERT_TRUE(engine.press("a", binding("w")));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down KeyW #7 m0"}));
}

TEST_F(EngineTest, SessionChanges) {
  engine.beginSession(sessionU);
  ASSERT_TRUE(engine.press("a", binding("w")));
  // Starting the session that is already running does nothing: KeyW stays down and the sequence
  // stays at 1.
  engine.beginSession(sessionU);
  EXPECT_EQ(batches.size(), 1u);
  EXPECT_EQ(engine.sequence(), 1u);

  // The held key is released first, still under the old session and with its next number, 2. Then
  // counting starts again, so the first key of the new session is number 1.
  engine.beginSession(sessionV);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyW #2 m0"}));
  EXPECT_EQ(batches.back().front().sessionID, sessionU);
  EXPECT_EQ(engine.lastReleaseReason(), ControllerReleaseReason::sessionChanged);
  ASSERT_TRUE(engine.press("a", binding("s")));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down KeyS #1 m0"}));
  EXPECT_EQ(batches.back().front().sessionID, sessionV);

  // Ending the session also releases what is held, and then sets the sequence back to 0.
  engine.beginSession(std::nullopt);
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyS #2 m0"}));
  EXPECT_EQ(engine.sequence(), 0u);
  expectUnchanged([&] { return engine.press("a", binding("s")); },
                  ControllerInputError::of(ErrorKind::noActiveSession));
}

// A source name must have 1 to 96 bytes. The arrow is 3 bytes, so 32 of them fit exactly.
TEST_F(EngineTest, SourceIdentifierLimits) {
  engine.beginSession(sessionU);
  EXPECT_TRUE(engine.press(std::string(96, 's'), binding("w")));
  // Multi-byte identifiers are measured in bytes.
  std::string wide;
  for (int i = 0; i < 32; ++i) wide += "\u2191";
  EXPECT_TRUE(engine.press(wide, binding("a")));
  const auto invalid = ControllerInputError::of(ErrorKind::invalidSourceIdentifier);
  expectUnchanged([&] { return engine.press(std::string(97, 's'), binding("d")); }, invalid);
  expectUnchanged([&] { return engine.press("", binding("d")); }, invalid);
  // The name is checked even when the key list is empty and there is nothing to press.
  expectUnchanged([&] { return engine.setSource(std::string(97, 's'), {}); }, invalid);
  expectUnchanged([&] { return engine.setSource("", {}); }, invalid);
}

TEST_F(EngineTest, SourceCapacity) {
  engine.beginSession(sessionU);
  // The 32 sources hold the same key, which shows that the limit counts sources and not keys.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(engine.press(fmt::format("s{}", i), binding("w")));
  expectUnchanged([&] { return engine.press("s32", binding("a")); },
                  ControllerInputError::of(ErrorKind::sourceCapacity));
  // A source that already exists can change its keys when the table is full. Clearing "s6" then
  // frees a place, and "s32" fits.
  EXPECT_TRUE(engine.press("s5", binding("a")));
  EXPECT_TRUE(engine.setSource("s6", {}));
  EXPECT_TRUE(engine.press("s32", binding("d")));
}

TEST_F(EngineTest, ConflictsAndInvalidBindingsChangeNothing) {
  engine.beginSession(sessionU);
  // setSource() takes this key although its uppercase value would make a binding invalid. That
  // allows two different keys with the code KeyW.
  ASSERT_TRUE(engine.setSource("raw", {{"KeyW", "W", 0}}));
  // The letter a would be free, but w clashes with the held "W". The whole call is refused, so
  // KeyA must not go down either.
  expectUnchanged([&] { return engine.press("b", binding("a+w")); }, ControllerInputError::conflictingKey("KeyW"));
  // A source may replace its own keys with a different key of the same code.
  EXPECT_TRUE(engine.setSource("raw", {{"KeyW", "w", 0}}));

  const auto invalid = ControllerInputError::of(ErrorKind::invalidBinding);
  // The three refused bindings are one without keys, one with four keys, and one with the same key
  // twice.
  expectUnchanged([&] { return engine.press("b", ControllerBinding{}); }, invalid);
  expectUnchanged([&] { return engine.press("b", ControllerBinding{{ControllerKey::letter('a'), ControllerKey::letter('s'), ControllerKey::letter('d'), ControllerKey::letter('f')}}); }, invalid);
  expectUnchanged([&] { return engine.press("b", ControllerBinding{{ControllerKey::letter('a'), ControllerKey::letter('a')}}); }, invalid);
}

TEST_F(EngineTest, DirectionPad) {
  engine.beginSession(sessionU);
  const auto& wasd = ControllerJoystickBindings::wasd();
  ASSERT_TRUE(engine.setDirectionPad("pad", 1, -1, wasd));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down KeyW #1 m0", "down KeyD #2 m0"}));
  EXPECT_EQ(engine.axes("pad"), (ControllerAxes{1, -1}));
  // 0.1 is inside the deadzone, so both keys go up, the later one first. A pad at rest holds
  // nothing and no longer counts as a source.
  ASSERT_TRUE(engine.setDirectionPad("pad", 0.1, 0.1, wasd));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyD #3 m0", "up KeyW #4 m0"}));
  EXPECT_EQ(engine.axes("pad"), (ControllerAxes{0, 0}));
  EXPECT_EQ(engine.sourceCount(), 0u);

  const double inf = std::numeric_limits<double>::infinity();
  // The engine refuses non-finite axes with an error, whereas ControllerDirectionPad::snap()
  // treats them as rest. The pad keeps its last state.
  expectUnchanged([&] { return engine.setDirectionPad("pad", inf, 0, wasd); },
                  ControllerInputError::of(ErrorKind::invalidAxes));
  expectUnchanged([&] { return engine.setDirectionPad("pad", 0, std::nan(""), wasd); },
                  ControllerInputError::of(ErrorKind::invalidAxes));
  auto broken = wasd;
  // The push goes to the right, yet the empty left binding is enough for a refusal, because the
  // whole set is checked.
  broken.left = {};
  expectUnchanged([&] { return engine.setDirectionPad("pad", 1, 0, broken); },
                  ControllerInputError::of(ErrorKind::invalidBinding));
}

TEST_F(EngineTest, JoystickHysteresisAndButtonTakeover) {
  engine.beginSession(sessionU);
  const auto& arrows = ControllerJoystickBindings::arrows();
  const ControllerJoystickParameters parameters{0.18, 0.03, 6};
  ASSERT_TRUE(engine.setJoystick("stick", 0.2, 0, arrows, parameters));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down ArrowRight #1 m0"}));
  EXPECT_EQ(engine.joystickSector("stick"), 0);
  // 0.16 is below the deadzone but above the release radius of 0.15, so the key stays down. No
  // batch is sent, but the stored axes still follow the stick.
  ASSERT_TRUE(engine.setJoystick("stick", 0.16, 0, arrows, parameters));
  EXPECT_EQ(batches.size(), 1u);
  EXPECT_EQ(engine.axes("stick"), (ControllerAxes{0.16, 0}));
  // 0.1 is below 0.15, so the held sector is dropped.
  ASSERT_TRUE(engine.setJoystick("stick", 0.1, 0, arrows, parameters));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up ArrowRight #2 m0"}));
  EXPECT_EQ(engine.joystickSector("stick"), std::nullopt);

  // The push is clamped to (0.6, 0.8), which is sector 1, and the vertical key comes first.
  ASSERT_TRUE(engine.setJoystick("stick", 3, 4, arrows, parameters));
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"down ArrowDown #3 m0", "down ArrowRight #4 m0"}));
  EXPECT_NEAR(engine.axes("stick").x, 0.6, 1e-12);
  // A stick source pressed as a button loses its sector and axes.
  ASSERT_TRUE(engine.press("stick", binding("space")));
  EXPECT_EQ(engine.joystickSector("stick"), std::nullopt);
  EXPECT_EQ(engine.axes("stick"), (ControllerAxes{0, 0}));

  // Dropping a stick source through an empty key list forgets its position too.
  ASSERT_TRUE(engine.setJoystick("stick2", -1, 0, arrows, parameters));
  EXPECT_EQ(engine.joystickSector("stick2"), 4);
  ASSERT_TRUE(engine.setSource("stick2", {}));
  EXPECT_EQ(engine.joystickSector("stick2"), std::nullopt);
  EXPECT_EQ(engine.axes("stick2"), (ControllerAxes{0, 0}));

  expectUnchanged([&] { return engine.setJoystick("stick", 1, 0, arrows, {0.04, 0, 0}); },
                  ControllerInputError::of(ErrorKind::invalidJoystickParameters));
  // The parameters are bad here as well, so this fixes the order of the checks: axes first.
  expectUnchanged([&] { return engine.setJoystick("stick", std::nan(""), 0, arrows, {0.04, 0, 0}); },
                  ControllerInputError::of(ErrorKind::invalidAxes));
}

TEST_F(EngineTest, CallbackSeesTheStateAfterTheBatch) {
  std::vector<std::string> seen;
  // Replaces the fixture's handler, so nothing is added to batches in this test.
  engine.setOnTransitions([&](const auto&) { seen = engine.pressedCodes(); });
  engine.beginSession(sessionU);
  ASSERT_TRUE(engine.press("a", binding("shift+w")));
  EXPECT_EQ(seen, (std::vector<std::string>{"ShiftLeft", "KeyW"}));
}

// The handler releases the pad while setDirectionPad() is still running. When that outer call goes
// on, it must not bring back the source or its axes.
TEST_F(EngineTest, AHandlerMayReleaseFromInsideItsBatch) {
  bool releasing = true;
  engine.setOnTransitions([&](const auto& batch) {
    // Stored before the nested release, so that the batches stay in order: the key-down first,
    // then the key-up it causes.
    batches.push_back(batch);
    if (releasing && batch.front().kind == Kind::down) {
      releasing = false;
      engine.release("pad");
    }
  });
  engine.beginSession(sessionU);
  ASSERT_TRUE(engine.setDirectionPad("pad", 1, 0, ControllerJoystickBindings::wasd()));
  // One batch is the key-down and the other the key-up sent from inside the handler, numbered 2.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(lastBatch(), (std::vector<std::string>{"up KeyD #2 m0"}));
  EXPECT_EQ(engine.sourceCount(), 0u);
  EXPECT_EQ(engine.axes("pad"), (ControllerAxes{0, 0}));
}

TEST(ControllerKeyTransition, JsonForm) {
  // The kind is written as a word, the location and modifiers as plain numbers.
  const ControllerKeyTransition transition{sessionU, 7, Kind::up, "ShiftLeft", "Shift", 1, ControllerModifiers{}};
  const auto json = foundation::encodeToJson(transition).value();
  EXPECT_EQ(foundation::jsonText(json), R"({"sessionID":"5B0A3D6E-27C1-4E0B-9A51-0E4B2D7C8F10","sequence":7,)"
                                        R"("kind":"up","code":"ShiftLeft","key":"Shift","location":1,"modifiers":0})");
  EXPECT_EQ(foundation::decodeFromJson<ControllerKeyTransition>(json).value(), transition);
  auto bad = json;
  // An unknown kind makes decoding fail instead of falling back to a default.
  bad["kind"] = "sideways";
  EXPECT_FALSE(foundation::decodeFromJson<ControllerKeyTransition>(bad));
  EXPECT_EQ(releaseReasonFromRaw("frameDestroyed"), ControllerReleaseReason::frameDestroyed);
  // The names are matched with their exact case.
  EXPECT_EQ(releaseReasonFromRaw("FrameDestroyed"), std::nullopt);
  EXPECT_EQ(toRaw(ControllerReleaseReason::sessionChanged), "sessionChanged");
}

} // namespace
