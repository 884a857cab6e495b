// The runtime against the real cores: engine calls on its queue or, for a frame
// asked for while the queue is idle, awaited on the main loop; every result back
// on the main loop, in the order asked.
#include <gtest/gtest.h>

#include "HelperProcesses.h"
#include "RuntimeAwait.h"
#include "TestRoms.h"
#include "emulator/EmulatorRuntime.h"
#include "runtime/BackgroundThreads.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <signal.h>

#include <memory>
#include <thread>

namespace emulator {
namespace {

// The width and height are the picture size expected from the core; the name becomes the suffix of
// the test's name.
struct Console {
  const char* name;
  EmulatorSystem system;
  std::string rom;
  int width;
  int height;
};

class EmulatorRuntimeConsoleTest : public ::testing::TestWithParam<Console> {};

TEST_P(EmulatorRuntimeConsoleTest, OpensRunsSavesAndCloses) {
  const Console& console = GetParam();
  auto runtime = EmulatorRuntime::create();
  const auto info = open(*runtime, console.system, console.rom);
  ASSERT_TRUE(info) << toRaw(info.error());
  EXPECT_GT(info->fps, 50);
  EXPECT_GT(info->sampleRate, 8000);
  EXPECT_FALSE(info->version.empty());
  ASSERT_TRUE(info->aspectRatio);
  EXPECT_GT(*info->aspectRatio, 0.5);

  // Ten key bits exist, 0x3FF. With all four directions held, both opposite pairs cancel and 0x0F0
  // goes, which leaves 0x30F.
  runtime->setKeys(0xFFFFFFFF);
  std::size_t samples = 0;
  for (int i = 0; i < 10; ++i) {
    const auto result = frame(*runtime);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->inputMask, 0x30Fu) << "high bits and both direction pairs removed";
    EXPECT_EQ(result->width, console.width);
    EXPECT_EQ(result->height, console.height);
    // Bytes per pixel depend on the format the core chose: 240 x 160 takes 76,800 bytes at two a
    // pixel and 153,600 at four.
    EXPECT_EQ(result->pixels->size(),
              std::size_t(result->width) * result->height * grivlo::bytesPerPixel(result->format));
    // Left and right values alternate, so the count is even; 8,192 is the cap of 4,096 pairs.
    EXPECT_EQ(result->samples.size() % 2, 0u);
    EXPECT_LE(result->samples.size(), 8192u);
    EXPECT_FALSE(result->inputSystemUptime);
    samples += result->samples.size();
  }
  // Asks for at least a seventieth of a second of sound per frame, two values a sample. At 44,100
  // Hz ten frames must give more than 12,600 values.
  EXPECT_GT(samples, 10u * 2 * info->sampleRate / 70);

  const auto state = await<EmulatorBytes>([&](auto done) { runtime->saveState(done); });
  ASSERT_TRUE(state);
  EXPECT_GT(state->size(), 0u);
  EXPECT_TRUE(await<void>([&](auto done) { runtime->loadState(*state, done); }));

  // Two layers: the outer one tells whether the request worked, the inner one whether the game has
  // battery memory at all.
  const auto saved = battery(*runtime);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->has_value()) << "test ROMs have battery memory";
  EXPECT_TRUE(await<void>([&](auto done) { runtime->loadBattery(**saved, done); }));

  // Requests after the close must still be answered, with a failure; one that was never answered
  // would leave its caller waiting.
  bool closed = false;
  runtime->close([&] { closed = true; });
  TALVO_WAIT_UNTIL(closed);
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  EXPECT_EQ(battery(*runtime).error(), EmulatorFailure::coreFailed);
  EXPECT_EQ(await<EmulatorBytes>([&](auto done) { runtime->saveState(done); }).error(), EmulatorFailure::coreFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, EmulatorRuntimeConsoleTest,
    ::testing::Values(Console{"nes", EmulatorSystem::nes, testroms::nesRom(), 256, 240},
                      Console{"gb", EmulatorSystem::gb, testroms::gameBoyRom(), 160, 144},
                      Console{"gbc", EmulatorSystem::gbc, testroms::gameBoyRom({.colorFlag = 0x80}), 160, 144},
                      Console{"gba", EmulatorSystem::gba, testroms::gameBoyAdvanceRom(), 240, 160}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorRuntimeTest, KeysApplyInOrderAndAreReleasedByOpenAndStateLoads) {
  auto runtime = EmulatorRuntime::create();
  runtime->setKeys(EmulatorKeyMask::a); // no engine yet: nothing happens
  ASSERT_TRUE(open(*runtime, EmulatorSystem::gba, testroms::gameBoyAdvanceRom()));
  EXPECT_EQ(frame(*runtime)->inputMask, 0u);

  // A mask set before a frame request reaches the engine before that frame,
  // without waiting in between.
  std::vector<std::uint32_t> seen;
  // 0x010 and 0x020 are one pair of opposite directions, 0x040 and 0x080 the other. So 0x060
  // passes unchanged, 0x070 loses its pair and leaves 0x040, and 0x0F0 loses both and leaves 0.
  for (std::uint32_t mask : {0x011u, 0x060u, 0x070u, 0x0F0u}) {
    runtime->setKeys(mask);
    // A failed frame still adds an entry, so the wait for four ends and the comparison shows which
    // one failed.
    runtime->runFrame(false, [&](Result<EmulatorFrame> f) { seen.push_back(f ? f->inputMask : 0xDEAD); });
  }
  TALVO_WAIT_UNTIL(seen.size() == 4);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x011, 0x060, 0x040, 0x000}));

  // The game saw the keys: its battery memory holds the last mask it read.
  runtime->setKeys(EmulatorKeyMask::b | EmulatorKeyMask::r);
  // Two frames give the game time to read the new mask and write it to its battery memory.
  frame(*runtime);
  frame(*runtime);
  const auto saved = battery(*runtime);
  ASSERT_TRUE(saved && *saved);
  // The first byte holds the low eight key bits, the second the two shoulder buttons, hence the
  // shift by 8.
  EXPECT_EQ((**saved)[0], EmulatorKeyMask::b);
  EXPECT_EQ((**saved)[1] & 0x03, EmulatorKeyMask::r >> 8);

  // Refused state bytes release the keys all the same.
  runtime->setKeys(EmulatorKeyMask::start);
  // Shows that the key is really held first, so the zero after the refused loads can only come
  // from them.
  EXPECT_EQ(frame(*runtime)->inputMask, EmulatorKeyMask::start);
  // An empty state, bytes that are no state, and a size above the 16 MiB limit: each is refused
  // with the same error.
  for (const EmulatorBytes& bad : {EmulatorBytes{}, EmulatorBytes(5000, 0xAB), EmulatorBytes(20'000'000, 1)})
    EXPECT_EQ(await<void>([&](auto done) { runtime->loadState(bad, done); }).error(), EmulatorFailure::invalidState);
  EXPECT_EQ(frame(*runtime)->inputMask, 0u);

  // More than the 1 MiB a battery may have; the empty one below is refused as well.
  EXPECT_EQ(await<void>([&](auto done) { runtime->loadBattery(EmulatorBytes(2'000'000, 0), done); }).error(),
            EmulatorFailure::invalidState);
  EXPECT_EQ(await<void>([&](auto done) { runtime->loadBattery({}, done); }).error(), EmulatorFailure::invalidState);
}

TEST(EmulatorRuntimeTest, RecordsUptimeOnlyWhenAsked) {
  auto runtime = EmulatorRuntime::create();
  ASSERT_TRUE(open(*runtime, EmulatorSystem::nes, testroms::nesRom()));
  // GLib's monotonic clock counts microseconds; the runtime reports seconds of the same clock, so
  // the recorded time must fall between these two readings.
  const double before = static_cast<double>(g_get_monotonic_time()) / 1e6;
  const auto withUptime = frame(*runtime, true);
  const double after = static_cast<double>(g_get_monotonic_time()) / 1e6;
  ASSERT_TRUE(withUptime && withUptime->inputSystemUptime);
  EXPECT_GE(*withUptime->inputSystemUptime, before);
  EXPECT_LE(*withUptime->inputSystemUptime, after);
  EXPECT_FALSE(frame(*runtime, false)->inputSystemUptime);
}

TEST(EmulatorRuntimeTest, RefusedRomsAndMissingCoresLeaveNoEngine) {
  auto runtime = EmulatorRuntime::create();
  ASSERT_TRUE(open(*runtime, EmulatorSystem::gb, testroms::gameBoyRom()));
  // A second open replaces the first game; a refused one leaves none.
  EXPECT_EQ(open(*runtime, EmulatorSystem::gba, std::string(4096, '\0')).error(), EmulatorFailure::unsupportedROM);
  // The Game Boy game opened first must not come back: the refused open has already ended it.
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  EXPECT_EQ(open(*runtime, EmulatorSystem::nes, "").error(), EmulatorFailure::unsupportedROM);

  testsupport::TempFolder emptyCores;
  // Points the core lookup at an empty folder. The variable is cleared as soon as the open has
  // been answered, because later opens need the real cores.
  g_setenv("TALVO_LIBRETRO_DIR", emptyCores.path().c_str(), TRUE);
  const auto missing = open(*runtime, EmulatorSystem::gba, testroms::gameBoyAdvanceRom());
  g_unsetenv("TALVO_LIBRETRO_DIR");
  // A missing core is a failed core, not an unsupported ROM, though the ROM itself is a good one.
  EXPECT_EQ(missing.error(), EmulatorFailure::coreFailed);
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);

  bool closed = false;
  runtime->close([&] { closed = true; }); // closing without an engine is fine
  TALVO_WAIT_UNTIL(closed);
}

TEST(EmulatorRuntimeTest, QueuedWorkFinishesAfterTheLastOwnerLetsGo) {
  std::vector<int> done;
  {
    auto runtime = EmulatorRuntime::create();
    // The callbacks write to a vector of this test, so the test must wait for all six before it
    // returns, even though no one holds the runtime any more.
    runtime->open(EmulatorSystem::gba, bytes(testroms::gameBoyAdvanceRom()),
                  [&](Result<GrivloInfo> r) { done.push_back(r ? 1 : -1); });
    for (int i = 0; i < 5; ++i)
      runtime->runFrame(false, [&, i](Result<EmulatorFrame> r) { done.push_back(r ? 10 + i : -1); });
  }
  TALVO_WAIT_UNTIL(done.size() == 6);
  EXPECT_EQ(done, (std::vector<int>{1, 10, 11, 12, 13, 14}));

  // Released from inside its own completion.
  auto runtime = EmulatorRuntime::create();
  bool released = false;
  runtime->open(EmulatorSystem::nes, bytes(testroms::nesRom()), [&](Result<GrivloInfo>) {
    // The callback captures the variable by reference and so adds no owner: this drops the last
    // one while the runtime is still delivering the result. The runtime has to last until the
    // callback returns.
    runtime.reset();
    released = true;
  });
  TALVO_WAIT_UNTIL(released);
}

TEST(EmulatorRuntimeTest, QuittingJoinsEveryQueueWhetherItsOwnerLetGoOrNot) {
  std::vector<int> done;
  {
    // The last owner goes with work still queued: the queue ends from its own thread.
    auto released = EmulatorRuntime::create();
    released->open(EmulatorSystem::nes, bytes(testroms::nesRom()),
                   [&](Result<GrivloInfo> r) { done.push_back(r ? 1 : -1); });
    for (int i = 0; i < 3; ++i)
      released->runFrame(false, [&, i](Result<EmulatorFrame> r) { done.push_back(r ? 10 + i : -1); });
  }
  // The open and three frames must be answered first, since their results arrive through the main
  // loop, which nothing turns after this wait.
  TALVO_WAIT_UNTIL(done.size() == 4);
  // An owner that still holds its runtime when the program quits.
  auto held = EmulatorRuntime::create();
  ::runtime::endBackgroundThreads();
  // Counts the queue of the released runtime and that of the held one, which never opened a game;
  // the line below asks the same of the helper processes.
  EXPECT_EQ(::runtime::runningBackgroundThreads(), 0u);
  EXPECT_TRUE(testroms::helperChildren().empty());
  EXPECT_EQ(done, (std::vector<int>{1, 10, 11, 12}));
}

TEST(EmulatorRuntimeTest, PicturesAreHandedOnUncopiedAndKeptWhileSomeoneHoldsThem) {
  // The test core draws each frame in one colour that tells the frame.
  g_setenv("TALVO_LIBRETRO_DIR", GRIVLO_REACHING_CORE_DIR, TRUE);
  // The variable must be set before the open and can be cleared once it is answered, as the core
  // has been loaded by then.
  auto runtime = EmulatorRuntime::create();
  ASSERT_TRUE(open(*runtime, EmulatorSystem::gba, "home=/nonexistent\n"));
  g_unsetenv("TALVO_LIBRETRO_DIR");
  auto frame = [&] { return await<EmulatorFrame>([&](auto done) { runtime->runFrame(false, done); }); };
  const auto colour = [](const EmulatorPixels& pixels) {
    return std::vector<std::uint8_t>(pixels.data(), pixels.data() + 4);
  };

  auto first = frame();
  ASSERT_TRUE(first);
  const auto held = first->pixels;
  EXPECT_TRUE(held->inEngineMemory()) << "no copy";
  const auto firstColour = colour(*held);
  // A copy of the whole picture taken now, since the engine's memory is drawn over later and could
  // no longer serve for comparison.
  const std::vector<std::uint8_t> wholeFirst(held->data(), held->data() + held->size());
  // Drops the frame's own share of the picture, so that the only holder left is the variable
  // above.
  first = std::unexpected(EmulatorFailure::coreFailed);

  // The engine draws into two places in turn, so the second frame does not touch the first picture
  // and nothing needs copying yet.
  auto second = frame();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->pixels->inEngineMemory());
  EXPECT_TRUE(held->inEngineMemory()) << "the engine drew beside it";
  EXPECT_NE(colour(*second->pixels), firstColour);
  second = std::unexpected(EmulatorFailure::coreFailed);

  // The third frame draws where the first was: the picture still held is copied out first.
  auto third = frame();
  ASSERT_TRUE(third);
  EXPECT_FALSE(held->inEngineMemory());
  // Asks for the data anew: the picture has moved out of engine memory, and a pointer taken
  // earlier would show the third frame's place.
  EXPECT_EQ(std::vector<std::uint8_t>(held->data(), held->data() + held->size()), wholeFirst);
  EXPECT_NE(colour(*third->pixels), firstColour);

  // Work that goes to the queue takes every picture out of engine memory first.
  const auto kept = third->pixels;
  const auto keptColour = colour(*kept);
  // Saving a state runs on the queue's thread, where the engine may write its memory while the
  // main loop still reads a picture.
  ASSERT_TRUE(await<EmulatorBytes>([&](auto done) { runtime->saveState(done); }));
  EXPECT_FALSE(kept->inEngineMemory());
  EXPECT_EQ(colour(*kept), keptColour);
}

TEST(EmulatorRuntimeTest, WorkAskedWhileAFrameIsAwaitedOnTheMainLoopFollowsIt) {
  std::vector<std::string> done;
  {
    auto runtime = EmulatorRuntime::create();
    ASSERT_TRUE(open(*runtime, EmulatorSystem::gba, testroms::gameBoyAdvanceRom()));
    // The queue is idle: this frame is awaited on the main loop.
    runtime->runFrame(false, [&](Result<EmulatorFrame> f) { done.push_back(f ? "frame" : "failed frame"); });
    // Keys set meanwhile apply from the next frame; work asked meanwhile waits for the frame.
    runtime->setKeys(EmulatorKeyMask::b);
    // The main loop does not turn while these requests are made, so none can have completed yet.
    // Their order in the list below is the runtime's own doing.
    runtime->saveBattery([&](Result<std::optional<EmulatorBytes>> b) { done.push_back(b ? "battery" : "no battery"); });
    runtime->runFrame(false, [&](Result<EmulatorFrame> f) {
      done.push_back(f ? "keys " + std::to_string(f->inputMask) : "failed frame");
    });
    // Set before the second frame has run, yet it must not reach it: each mask keeps its place
    // between the requests, so the second frame sees B and the third A.
    runtime->setKeys(EmulatorKeyMask::a);
    runtime->runFrame(false, [&](Result<EmulatorFrame> f) {
      done.push_back(f ? "keys " + std::to_string(f->inputMask) : "failed frame");
    });
    // The last owner lets go with work outstanding: all of it still completes.
  }
  TALVO_WAIT_UNTIL(done.size() == 4);
  EXPECT_EQ(done, (std::vector<std::string>{"frame", "battery", "keys " + std::to_string(EmulatorKeyMask::b),
                                            "keys " + std::to_string(EmulatorKeyMask::a)}));
}

TEST(EmulatorRuntimeTest, AFrozenHelperFailsTheFrameAwaitedOnTheMainLoop) {
  auto runtime = EmulatorRuntime::create();
  // The helpers already running are noted before the open, so that the one it starts can be told
  // from them.
  const auto before = testroms::helperChildren();
  ASSERT_TRUE(open(*runtime, EmulatorSystem::nes, testroms::nesRom()));
  const pid_t helper = testroms::newHelper(before);
  ASSERT_GT(helper, 0);
  ASSERT_TRUE(frame(*runtime));
  // A stopped process keeps its socket open and sends nothing, so the frame sees no end of the
  // connection and only the deadline can finish it.
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  // The signal takes effect some time after kill returns; a frame asked for before that could
  // still be answered.
  TALVO_WAIT_UNTIL(testroms::processStatus(helper) && testroms::processStatus(helper)->state == 'T');
  // Given up at the engine's frame deadline, with the main loop free meanwhile.
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
  // The helper is ended after the missed deadline, and is either gone or a zombie not yet
  // collected.
  TALVO_WAIT_UNTIL(!testroms::processStatus(helper) || testroms::processStatus(helper)->state == 'Z');
  // No new helper is started in its place: the runtime stays without an engine until another open.
  EXPECT_EQ(frame(*runtime).error(), EmulatorFailure::coreFailed);
}

TEST(EmulatorRuntimeTest, TwoRuntimesPlayTheSameConsoleAtOnce) {
  auto first = EmulatorRuntime::create();
  auto second = EmulatorRuntime::create();
  ASSERT_TRUE(open(*first, EmulatorSystem::gb, testroms::gameBoyRom()));
  ASSERT_TRUE(open(*second, EmulatorSystem::gb, testroms::gameBoyRom()));
  first->setKeys(EmulatorKeyMask::a);
  second->setKeys(EmulatorKeyMask::down);
  int finished = 0;
  // All 120 frames are asked for before the main loop turns, so both runtimes have work waiting at
  // the same time.
  for (int i = 0; i < 60; ++i) {
    // A failure counts 1,000, so the wait still ends, and the exact comparison with 120 then
    // fails.
    first->runFrame(false, [&](Result<EmulatorFrame> r) { finished += r ? 1 : 1000; });
    second->runFrame(false, [&](Result<EmulatorFrame> r) { finished += r ? 1 : 1000; });
  }
  TALVO_WAIT_UNTIL(finished >= 120);
  EXPECT_EQ(finished, 120);
  const auto a = battery(*first);
  const auto b = battery(*second);
  ASSERT_TRUE(a && *a && b && *b);
  // The Game Boy test ROM keeps directions in byte 0 and buttons in byte 1. Had the two games
  // shared a core's memory, the A of one would show up beside the Down of the other.
  EXPECT_EQ((**a)[0], 0) << "no direction";
  EXPECT_EQ((**a)[1], 1) << "A";
  EXPECT_EQ((**b)[0], 8) << "Down";
  EXPECT_EQ((**b)[1], 0) << "no button";
}

} // namespace
} // namespace emulator
