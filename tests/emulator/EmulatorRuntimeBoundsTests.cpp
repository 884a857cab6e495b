// The runtime's checks of everything the engine hands back, pushed past
// their edges through a fake engine.
#include <gtest/gtest.h>

#include "FakeGrivloEngine.h"
#include "RuntimeAwait.h"

#include <cmath>
#include <limits>

namespace emulator {
namespace {

// The runtime's engine works from this same fake, so a field changed between calls decides what
// the engine hands back next. Settings stay until changed, which is why the tests put them back
// between groups of cases.
class EmulatorRuntimeBoundsTest : public ::testing::Test {
protected:
  std::shared_ptr<EmulatorRuntime> opened() {
    auto runtime = EmulatorRuntime::create(fakeGrivloEngine(fake));
    EXPECT_TRUE(open(*runtime, EmulatorSystem::gba, "rom"));
    return runtime;
  }
  FakeEngineState fake;
};

TEST_F(EmulatorRuntimeBoundsTest, FrameSidesAndSoundCountsAreCheckedAndClamped) {
  auto runtime = opened();
  struct Case {
    std::int32_t width, height;
    bool accepted;
  };
  // Both sides must lie within 1 to 512. An accepted picture has four bytes a pixel here: 512 x 1
  // gives 2,048.
  for (const Case c : {Case{512, 1, true}, Case{1, 512, true}, Case{0, 8, false}, Case{513, 8, false},
                       Case{8, -1, false}, Case{8, 513, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    fake.width = c.width;
    fake.height = c.height;
    const auto result = frame(*runtime);
    // Stops the test on a mismatch, since the lines below read the value or the error without
    // checking which is there.
    ASSERT_EQ(result.has_value(), c.accepted);
    if (c.accepted)
      EXPECT_EQ(result->pixels->size(), std::size_t(c.width) * c.height * 4);
    else
      EXPECT_EQ(result.error(), EmulatorFailure::coreFailed);
  }
  // The last case left a refused height behind; without this every format below would fail for its
  // size.
  fake.width = fake.height = 8;
  // The picture is handed on in the core's format, its size that format's; an unknown format is refused.
  struct FormatCase {
    std::int32_t raw;
    std::size_t bytes; // 0: refused
  };
  for (const FormatCase c :
       {FormatCase{TQ_EMU_PICTURE_RGB565, 8 * 8 * 2}, FormatCase{TQ_EMU_PICTURE_XRGB1555, 8 * 8 * 2},
        FormatCase{TQ_EMU_PICTURE_XRGB8888, 8 * 8 * 4}, FormatCase{4, 0}, FormatCase{-1, 0}}) {
    fake.pictureFormat = c.raw;
    const auto result = frame(*runtime);
    ASSERT_EQ(result.has_value(), c.bytes > 0) << c.raw;
    if (!result) continue;
    // The runtime's format values equal the core's numbers, so the cast back must give the number
    // put in.
    EXPECT_EQ(std::int32_t(result->format), c.raw);
    EXPECT_EQ(result->pixels->size(), c.bytes) << c.raw;
  }
  // The last format was a refused one; the sound cases need frames that succeed, as they read the
  // samples unchecked.
  fake.pictureFormat = TQ_EMU_PICTURE_RGBA8888;
  // The engine counts sound frames, each a left and a right value: 100 gives 200. 5,000 is cut to
  // 4,096 frames, 8,192 values, and a negative count becomes silence rather than a failed frame.
  for (const auto& [count, values] : {std::pair<std::int64_t, std::size_t>{0, 0}, {5000, 8192}, {-3, 0}, {100, 200}}) {
    fake.audioFrames = count;
    EXPECT_EQ(frame(*runtime)->samples.size(), values) << count;
  }
  fake.nullPixels = true;
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  fake.nullPixels = false;
  fake.frameFails = true;
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  fake.frameFails = false;
  EXPECT_TRUE(frame(*runtime)) << "a failed frame leaves the engine open";
}

TEST_F(EmulatorRuntimeBoundsTest, StateAndBatterySizesAreCheckedAtTheirEdges) {
  auto runtime = opened();
  constexpr std::uint64_t maxState = 16u * 1024 * 1024;
  // An empty state is refused like one over 16 MiB. The largest 64-bit number shows that a size is
  // checked before anything of that size is allocated.
  for (const auto& [size, accepted] : {std::pair{std::uint64_t(0), false},
                                       {maxState, true},
                                       {maxState + 1, false},
                                       {std::numeric_limits<std::uint64_t>::max(), false}}) {
    fake.stateSize = size;
    const auto state = await<EmulatorBytes>([&](auto done) { runtime->saveState(done); });
    EXPECT_EQ(state.has_value(), accepted) << size;
  }
  constexpr std::int64_t maxBattery = 1024 * 1024;
  // Outcome 0 is a success without battery memory, which a size of -1 or 0 both mean; 1 is a
  // success with bytes; 2 is a failure, from 1,048,577 bytes on.
  for (const auto& [size, outcome] :
       {std::pair{std::int64_t(-1), 0}, {std::int64_t(0), 0}, {maxBattery, 1}, {maxBattery + 1, 2}}) {
    fake.batterySize = size;
    const auto saved = battery(*runtime);
    SCOPED_TRACE(size);
    if (outcome == 2) {
      EXPECT_EQ(saved.error(), EmulatorFailure::coreFailed);
    } else {
      ASSERT_TRUE(saved);
      EXPECT_EQ(saved->has_value(), outcome == 1);
    }
  }
  fake.stateRefused = true;
  runtime->setKeys(EmulatorKeyMask::a);
  EXPECT_EQ(await<void>([&](auto done) { runtime->loadState(EmulatorBytes(4, 1), done); }).error(),
            EmulatorFailure::invalidState);
  EXPECT_EQ(fake.keys.load(), 0u) << "keys are released before the state is offered";
}

TEST_F(EmulatorRuntimeBoundsTest, OpenReportsOnlyUsableAspectsAndLeavesNoEngineOnFailure) {
  // A zero, negative, infinite or NaN aspect does not fail the open; the game opens with no aspect
  // reported.
  for (const auto& [aspect, expected] : {std::pair{0.0, std::optional<double>()},
                                         {-1.0, std::nullopt},
                                         {std::numeric_limits<double>::infinity(), std::nullopt},
                                         {std::nan(""), std::nullopt},
                                         {1.5, 1.5}}) {
    fake.aspect = aspect;
    auto runtime = EmulatorRuntime::create(fakeGrivloEngine(fake));
    EXPECT_EQ(open(*runtime, EmulatorSystem::gb, "rom")->aspectRatio, expected) << aspect;
  }
  auto runtime = EmulatorRuntime::create(fakeGrivloEngine(fake));
  ASSERT_TRUE(open(*runtime, EmulatorSystem::gb, "rom"));
  // Counted from here because the fake has already served the runtimes of the loop above.
  const int destroyed = fake.destroys;
  fake.loadRefused = true;
  EXPECT_EQ(open(*runtime, EmulatorSystem::gb, "rom").error(), EmulatorFailure::unsupportedROM);
  EXPECT_EQ(fake.destroys, destroyed + 2) << "the first engine, then the refused one";
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  fake.loadRefused = false;
  // An engine that cannot be created gives coreFailed, while a ROM refused by a working engine
  // gives unsupportedROM. Either way the next frame finds no engine.
  fake.createFails = true;
  EXPECT_EQ(open(*runtime, EmulatorSystem::gb, "rom").error(), EmulatorFailure::coreFailed);
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
}

} // namespace
} // namespace emulator
