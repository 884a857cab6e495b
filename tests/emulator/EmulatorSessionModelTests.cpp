// The session model over the real cores, generated ROMs and a fakesink: the
// load sequence, input merging, run conditions, battery saves, slots and the
// validation report. Ticks are fired by hand, so nothing waits on the clock.
#include <gtest/gtest.h>

#include "FakeGrivloEngine.h"
#include "HelperProcesses.h"
#include "ManualTickScheduler.h"
#include "TestRoms.h"
#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorSessionModel.h"
#include "emulator/EmulatorValidationMode.h"
#include "emulator/EmulatorValidationReport.h"
#include "language/AppLanguage.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/NoSoundOutput.h"
#include "support/TempTalvoHome.h"

#include <glib.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <filesystem>

namespace emulator {
namespace {

namespace fs = std::filesystem;

// Takes code, key and location from the ControllerKey, so the session sees a transition that
// identifies exactly that key.
ControllerKeyTransition transition(ControllerKeyTransition::Kind kind, const ControllerKey& key) {
  ControllerKeyTransition result;
  result.kind = kind;
  result.code = key.code;
  result.key = key.key;
  result.location = key.location;
  return result;
}

ControllerKeyTransition down(ControllerConsoleButton button) {
  return transition(ControllerKeyTransition::Kind::down, ControllerKey::console(button));
}
ControllerKeyTransition up(ControllerConsoleButton button) {
  return transition(ControllerKeyTransition::Kind::up, ControllerKey::console(button));
}

// Holds what the session tests share: a temporary home, and one manual clock that the schedulers
// made here all use. A test that ticks two sessions side by side therefore has to give the second
// a clock of its own. Sessions are locals of the test bodies, so they are gone before the clock
// is.
class EmulatorSessionTest : public ::testing::Test {
protected:
  // The sink has to be chosen before a session opens its sound. The defaults are reset here and
  // again at the end, so that a mute stored by one test does not reach the next.
  EmulatorSessionTest() {
    g_setenv(std::string(runtime::AudioSinkSetting::environmentVariable).c_str(), "fakesink", TRUE);
    runtime::UserDefaults::resetStandard();
  }
  ~EmulatorSessionTest() override { runtime::UserDefaults::resetStandard(); }

  // The name depends only on the system, so a second game for the same system in one test replaces
  // the first one's file.
  EmulatorGame writeGame(EmulatorSystem system, const std::string& rom) {
    const fs::path path = home.path() / ("game." + std::string(shortName(system)));
    EXPECT_TRUE(runtime::writeFileAtomically(path, rom));
    return *EmulatorGame::make(foundation::URL::fileURL(path.string()), path.filename().string());
  }

  // Without an engine the options carry nullopt, and the session runs the real core; the tests of
  // failing frames and odd frame rates pass a fake one.
  std::unique_ptr<EmulatorSessionModel> makeSession(const EmulatorGame& game, bool validation = false,
                                                    std::optional<GrivloEngine> engine = std::nullopt) {
    EmulatorSessionModel::Options options;
    options.engine = engine;
    options.tickScheduler = std::make_unique<ManualTickScheduler>(clock);
    options.validationEnabled = validation;
    return std::make_unique<EmulatorSessionModel>(game, std::move(options));
  }

  std::unique_ptr<EmulatorSessionModel> startedSession(EmulatorSystem system, const std::string& rom,
                                                       bool validation = false,
                                                       std::optional<GrivloEngine> engine = std::nullopt) {
    auto session = makeSession(writeGame(system, rom), validation, engine);
    session->start();
    // Waits for either outcome, so a failed load ends the wait at once and its text is printed
    // below. An error alone is no failure here: with a damaged battery file a session is ready and
    // has an error as well.
    EXPECT_TRUE(testsupport::spinUntil([&] { return session->isReady() || session->error(); }));
    EXPECT_TRUE(session->isReady()) << session->error().value_or("");
    return session;
  }

  // Fires `count` ticks, each after the one before has scheduled its successor.
  void runTicks(int count) {
    for (int i = 0; i < count; ++i) {
      // A failed assertion leaves only this helper, not the test that called it.
      ASSERT_TRUE(fireTick(clock)) << "no tick pending at " << i;
      // The engine computes the frame after the tick has returned, and the next tick is scheduled
      // only once that is over. Waiting for it means callers can read counters and pictures
      // straight away.
      TALVO_WAIT_UNTIL(clock.pending != nullptr);
    }
  }

  // Reads through the session's own store, so the envelope checks apply to the file as well. If
  // the read fails, the expectation records it and empty bytes are returned in place of a value
  // that is not there.
  EmulatorBytes storedBattery(const EmulatorSessionModel& session) {
    auto battery = session.store()->read(std::nullopt);
    EXPECT_TRUE(battery.has_value());
    return battery ? *battery : EmulatorBytes{};
  }

  testsupport::TempTalvoHome home;
  ManualTickScheduler::Clock clock;
};

TEST_F(EmulatorSessionTest, LoadsOnceRunsFramesAndStopsWithALastBatterySave) {
  const std::string rom = testroms::gameBoyAdvanceRom();
  auto session = startedSession(EmulatorSystem::gba, rom);
  ASSERT_TRUE(session->store());
  const EmulatorBytes romBytes(rom.begin(), rom.end());
  EXPECT_EQ(session->store()->romHash, EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(romBytes)));
  EXPECT_EQ(session->store()->coreVersion, session->info()->version);
  EXPECT_EQ(session->controller().profileScope(), ControllerProfileScope::emulatorGBA);
  EXPECT_TRUE(session->controller().isNativeMode());
  EXPECT_FALSE(session->error());
  EXPECT_TRUE(session->slots().available().empty());

  // The loop ticks at the core's rate: one frame per tick, the picture as the engine made it.
  int pictures = 0;
  session->events().imageChanged.connect([&] { ++pictures; });
  runTicks(3);
  EXPECT_EQ(session->counters().frames(), 3);
  EXPECT_EQ(pictures, 3);
  ASSERT_TRUE(session->image());
  EXPECT_EQ(session->image()->width, 240);
  EXPECT_EQ(session->image()->height, 160);
  // The Game Boy Advance core draws 16-bit pixels, handed on as they are.
  EXPECT_EQ(session->image()->format, grivlo::PictureFormat::rgb565);
  // Two bytes for each pixel: 240 × 160 × 2 = 76800.
  EXPECT_EQ(session->image()->pixels->size(), 240u * 160 * 2);
  const double interval = EmulatorFrameTiming::interval(session->info()->fps);
  // Compares the last two deadlines asked for, so the result depends on the scheduling alone and
  // not on how long the test takes.
  EXPECT_NEAR(clock.deadlines.back() - clock.deadlines[clock.deadlines.size() - 2], interval, 1e-9);

  session->start(); // a second start loads nothing again
  session->stop();
  EXPECT_TRUE(session->isStopped());
  EXPECT_FALSE(clock.pending) << "the loop ends with the stop";
  // stop() returns while the last save is still under way, so the count and the file can be looked
  // at only after this wait.
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  // The one write is that of the stop; three frames are far from the 600 after which the loop
  // saves by itself.
  EXPECT_EQ(session->battery().writes(), 1);
  EXPECT_FALSE(storedBattery(*session).empty());
  // A stopped session ignores input, and the second stop below must not ask for another save.
  session->input().setDesktopInputMask(EmulatorKeyMask::a);
  EXPECT_EQ(session->input().desktopInputMask(), 0u);
  session->stop();
  EXPECT_EQ(session->battery().writes(), 1);
}

TEST_F(EmulatorSessionTest, ControllerAndDesktopMasksMergeAndReachTheGame) {
  auto session = startedSession(EmulatorSystem::gba, testroms::gameBoyAdvanceRom());
  using B = ControllerConsoleButton;

  // Keys other than console buttons change nothing, but the mask is handed over again.
  session->input().applyControllerTransitions(
      {down(B::b), transition(ControllerKeyTransition::Kind::down, ControllerKey::letter('j')), down(B::r)});
  EXPECT_EQ(session->input().virtualControllerMask(), EmulatorKeyMask::b | EmulatorKeyMask::r);
  // Only B and R count; the letter between them is skipped without stopping the rest of the batch.
  EXPECT_EQ(session->input().downs(), 2);
  session->input().setDesktopInputMask(EmulatorKeyMask::up | EmulatorKeyMask::b);
  EXPECT_EQ(session->input().keyMask(), EmulatorKeyMask::b | EmulatorKeyMask::r | EmulatorKeyMask::up);
  // Each source is compared with its own previous mask. B is new to the desktop mask although the
  // controller already holds it, so Up and B both count: 2 + 2 = 4.
  EXPECT_EQ(session->input().downs(), 4);
  session->input().setDesktopInputMask(EmulatorKeyMask::up | EmulatorKeyMask::b); // same mask: nothing counted
  EXPECT_EQ(session->input().downs(), 4);

  runTicks(3);
  session->saveBattery();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  const EmulatorBytes battery = storedBattery(*session);
  ASSERT_GE(battery.size(), 2u);
  // The test ROM leaves the keys it has read in its battery memory, low byte first, so these bytes
  // show what reached the game and not just what the session merged. R lies above the low byte,
  // and 0x03 keeps bits 8 and 9 of the mask.
  EXPECT_EQ(battery[0], EmulatorKeyMask::b | EmulatorKeyMask::up);
  EXPECT_EQ(battery[1] & 0x03, EmulatorKeyMask::r >> 8);

  // An up for a button that was not held still counts.
  session->input().applyControllerTransitions({up(B::a), up(B::b)});
  EXPECT_EQ(session->input().ups(), 2);
  // The controller has let go of B, but the desktop still holds it, so it stays in the merged
  // mask.
  EXPECT_EQ(session->input().keyMask(), EmulatorKeyMask::r | EmulatorKeyMask::up | EmulatorKeyMask::b);

  // A reset drops every mask and tells the desktop view to forget its keys.
  const auto resets = session->input().desktopInputReset();
  session->input().reset();
  EXPECT_EQ(session->input().keyMask(), 0u);
  EXPECT_EQ(session->input().desktopInputMask(), 0u);
  EXPECT_EQ(session->input().desktopInputReset(), resets + 1);
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, HeldSessionsRunNoFramesTakeNoInputAndSaveOnlyWhereTheyShould) {
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom());
  runTicks(1);
  ASSERT_EQ(session->counters().frames(), 1);

  // One way to hold the game: how to enter it, how to leave it again, and whether entering asks
  // for a battery save. Leaving must restore the running state, because the next hold starts from
  // the same session.
  struct Hold {
    const char* name;
    std::function<void()> enter;
    std::function<void()> leave;
    bool savesBattery;
  };
  const std::vector<Hold> holds{
      {"blur", [&] { session->setDesktopWindowFocused(false); }, [&] { session->setDesktopWindowFocused(true); }, true},
      {"pause", [&] { session->togglePause(); }, [&] { session->togglePause(); }, true},
      {"inactive", [&] { session->setActive(false); }, [&] { session->setActive(true); }, true},
      {"interruption", [&] { session->setAudioInterrupted(true); }, [&] { session->setAudioInterrupted(false); },
       false},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.name);
    session->input().setDesktopInputMask(EmulatorKeyMask::a);
    // Taken anew for each hold, since the ones before have already added frames and writes.
    const auto frames = session->counters().frames();
    const auto writes = session->battery().writes();
    hold.enter();
    EXPECT_FALSE(session->canRun());
    EXPECT_EQ(session->input().keyMask(), 0u) << "a hold releases every key";
    EXPECT_FALSE(session->controller().appIsActive());
    // Input that arrives during a hold is dropped, so no key is down when the game goes on.
    session->input().setDesktopInputMask(EmulatorKeyMask::a);
    EXPECT_EQ(session->input().desktopInputMask(), 0u);
    // The loop keeps scheduling ticks while held, otherwise this would wait in vain. Leaving the
    // hold therefore only has to let frames through again.
    runTicks(3);
    EXPECT_EQ(session->counters().frames(), frames) << "held ticks run no frame";
    TALVO_WAIT_UNTIL(session->battery().isIdle());
    // Blur, pause and inactivity add exactly one write each; an audio interruption adds none.
    EXPECT_EQ(session->battery().writes(), writes + (hold.savesBattery ? 1 : 0));
    hold.leave();
    EXPECT_TRUE(session->canRun());
    EXPECT_TRUE(session->controller().appIsActive());
    runTicks(1);
    EXPECT_EQ(session->counters().frames(), frames + 1);
  }

  // Focus to the same value does nothing at all.
  const auto resets = session->input().desktopInputReset();
  // The session already has the focus, so the reset count must stay where it is; a repeated focus
  // event would otherwise release keys that are being held.
  session->setDesktopWindowFocused(true);
  EXPECT_EQ(session->input().desktopInputReset(), resets);
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, MuteIsStoredAndKeepsTheSoundOutWhileFramesStillCountIt) {
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom({.tone = true}));
  runTicks(10);
  // Two counts are compared: audible samples are those the engine produced, scheduled frames are
  // those handed to the sound output. Muting may stop only the second.
  const auto scheduled = session->audio().scheduledFrames();
  EXPECT_GT(session->counters().audibleSamples(), 0);
  EXPECT_GT(scheduled, 0);

  session->toggleMute();
  EXPECT_TRUE(session->isMuted());
  EXPECT_TRUE(runtime::UserDefaults::standard().boolValue(EmulatorSessionModel::mutedDefaultsKey));
  const auto audible = session->counters().audibleSamples();
  runTicks(10);
  EXPECT_GT(session->counters().audibleSamples(), audible);
  EXPECT_EQ(session->audio().scheduledFrames(), scheduled) << "muted frames hand no sound over";
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());

  // Made after the mute was stored and never started, so the value can only come from the user
  // defaults.
  auto next = makeSession(writeGame(EmulatorSystem::nes, testroms::nesRom()));
  EXPECT_TRUE(next->isMuted());
}

// A machine without a sound output: the game becomes ready and plays on
// through holds and resumes, with no error that would stop it, says it is
// silent, and takes up a sound output that appears later.
TEST_F(EmulatorSessionTest, WithoutASoundOutputTheGamePlaysSilentlyAndTakesUpAnOutputThatAppears) {
  // Has to exist before the session starts, so that the first attempt to open the sound already
  // finds no output.
  testsupport::NoSoundOutput noOutput;
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom({.tone = true}));
  EXPECT_FALSE(session->error()) << "the game is not stopped for its sound";
  EXPECT_TRUE(session->isSoundMissing());
  // Focus, pause and mute each go there and back, so the session ends up running and unmuted. None
  // of these resumes may turn the missing output into an error.
  session->setDesktopWindowFocused(false);
  session->setDesktopWindowFocused(true);
  session->togglePause();
  session->togglePause();
  session->toggleMute();
  session->toggleMute();
  EXPECT_FALSE(session->error());
  EXPECT_TRUE(session->canRun());
  runTicks(30);
  EXPECT_EQ(session->counters().frames(), 30);
  // The engine still produces sound, so samples are counted although nothing is handed over.
  EXPECT_GT(session->counters().audibleSamples(), 0);
  EXPECT_EQ(session->audio().scheduledFrames(), 0);
  EXPECT_TRUE(session->isSoundMissing());

  noOutput.provide();
  // The session looks for an output again at a fixed interval of frames. A full interval of ticks
  // contains one such attempt, whatever the frame count is at this point.
  runTicks(int(EmulatorSessionModel::soundRetryFrameInterval));
  EXPECT_FALSE(session->isSoundMissing());
  EXPECT_TRUE(session->audio().isStarted());
  runTicks(3);
  EXPECT_GT(session->audio().scheduledFrames(), 0);
  EXPECT_FALSE(session->error());
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, SlotsSaveLoadAndRefuseWhatTheyCannotUse) {
  auto session = startedSession(EmulatorSystem::gb, testroms::gameBoyRom());
  runTicks(2);

  session->slots().select(2);
  session->slots().saveSelected();
  // The save only begins here. Until it has finished the session is busy, runs no frames and
  // accepts no other slot action.
  EXPECT_TRUE(session->slots().isBusy());
  EXPECT_FALSE(session->canRun());
  session->slots().select(3);      // the press already took slot 2
  // Slot 3 is empty, so if this load went ahead it would leave the noState error that is ruled out
  // below.
  session->slots().loadSelected(); // refused while busy
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_FALSE(session->error()) << session->error().value_or("");
  EXPECT_EQ(session->slots().status(), AppLanguage::localized("emulator.saved"));
  EXPECT_EQ(session->slots().available(), (std::set<EmulatorSaveStore::Slot>{2}));
  EXPECT_TRUE(session->canRun());
  EXPECT_TRUE(session->controller().appIsActive());

  session->slots().select(2);
  session->slots().loadSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_FALSE(session->error());
  EXPECT_EQ(session->slots().status(), AppLanguage::localized("emulator.loaded"));

  session->slots().select(3);
  session->slots().loadSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_EQ(session->error(), localizedDescription(EmulatorFailure::noState));
  EXPECT_EQ(session->slots().status(), AppLanguage::localized("emulator.loaded"))
      << "a failure leaves the status alone";

  // A slot written by another core version is refused.
  EmulatorSaveStore other = *session->store();
  other.coreVersion = "another core";
  ASSERT_TRUE(other.write(EmulatorBytes(64, 1), 1));
  // Cleared so that the error expected next cannot be the one left by the load before.
  session->setError(std::nullopt);
  session->slots().select(1);
  session->slots().loadSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_EQ(session->error(), localizedDescription(EmulatorFailure::invalidState));

  // A slot that cannot be written keeps what is there and says so.
  const fs::path slot3 = *session->store()->fileURL(3);
  // A folder at the slot's path makes the write fail, as a file cannot replace it.
  fs::create_directories(slot3);
  session->setError(std::nullopt);
  session->slots().select(3);
  session->slots().saveSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_EQ(session->error(), AppLanguage::localized("emulator.saveNotWritten"));
  EXPECT_TRUE(fs::is_directory(slot3));
  EXPECT_EQ(session->slots().available(), (std::set<EmulatorSaveStore::Slot>{2})) << "refreshed only by a save";

  // Saved while paused: the game stays paused afterwards.
  fs::remove(slot3);
  session->togglePause();
  session->slots().saveSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  EXPECT_TRUE(session->isPaused());
  // This save reads the folder again. Slot 1 is now listed although a load refuses it, so being
  // available says nothing about whether the core version fits.
  EXPECT_EQ(session->slots().available(), (std::set<EmulatorSaveStore::Slot>{1, 2, 3}));
  EXPECT_FALSE(session->canRun());
  EXPECT_FALSE(session->controller().appIsActive());

  // The status clears itself.
  TALVO_WAIT_UNTIL(!session->slots().status());
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, LoadFailuresShowTheirTextAndAStopDuringTheLoadShowsNone) {
  // A missing file.
  auto missing =
      makeSession(*EmulatorGame::make(foundation::URL::fileURL((home.path() / "gone.nes").string()), "gone.nes"));
  missing->start();
  TALVO_WAIT_UNTIL(missing->error());
  EXPECT_FALSE(missing->isReady());
  EXPECT_TRUE(missing->slots().available().empty());
  // The loop starts only after a successful load, so no tick may be waiting.
  EXPECT_FALSE(clock.pending);

  // An empty file.
  auto empty = makeSession(writeGame(EmulatorSystem::gba, ""));
  empty->start();
  TALVO_WAIT_UNTIL(empty->error());
  EXPECT_EQ(empty->error(), localizedDescription(EmulatorFailure::invalidROM));

  // Stopped at once, and stopped before any start: no text, never ready.
  for (const bool startFirst : {true, false}) {
    auto stopped = makeSession(writeGame(EmulatorSystem::nes, testroms::nesRom()));
    if (startFirst) stopped->start();
    stopped->stop();
    stopped->start();
    TALVO_WAIT_UNTIL(stopped->battery().isIdle());
    // That something does not happen cannot be waited for, so a late load result gets 200
    // milliseconds in which to show up.
    testsupport::spinFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped->isReady());
    EXPECT_FALSE(stopped->error());
  }
}

TEST_F(EmulatorSessionTest, AnUnusableBatteryIsShownTheGameRunsAndTheFileIsKeptAside) {
  const std::string rom = testroms::gameBoyRom();
  {
    // Leaves a proper battery file behind, written by the stop.
    auto first = startedSession(EmulatorSystem::gb, rom);
    first->stop();
    TALVO_WAIT_UNTIL(first->battery().isIdle());
  }
  auto probe = startedSession(EmulatorSystem::gb, rom);
  const fs::path batteryFile = *probe->store()->fileURL(std::nullopt);
  // Must be stopped and idle before the file is damaged, because its last save would otherwise
  // write over the damage.
  probe->stop();
  TALVO_WAIT_UNTIL(probe->battery().isIdle());

  // Damage the file: the next session shows the text, runs, and its autosave leaves the old file aside.
  ASSERT_TRUE(runtime::writeFileAtomically(batteryFile, "{\"damaged\": true}"));
  auto session = startedSession(EmulatorSystem::gb, rom);
  EXPECT_EQ(session->error(), localizedDescription(EmulatorFailure::invalidState));
  // Cleared so that the check after the save shows whether the save itself reported anything.
  session->setError(std::nullopt);
  runTicks(2);
  session->saveBattery();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  EXPECT_FALSE(session->error());
  bool keptAside = false;
  for (const auto& entry : fs::directory_iterator(batteryFile.parent_path()))
    if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
      keptAside = runtime::readWholeFile(entry.path()).value_or("") == "{\"damaged\": true}";
  EXPECT_TRUE(keptAside);
  EXPECT_FALSE(storedBattery(*session).empty());
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, BatterySavesAskedForTogetherAreAllWrittenInOrder) {
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom());
  runTicks(1);
  session->setDesktopWindowFocused(false); // a save
  // The session is already held by the lost focus, yet the pause still asks for a save of its own.
  // Requests are queued and not merged, which makes three writes with the one from the stop.
  session->togglePause();                  // another
  session->stop();                         // the last, then the engine closes
  EXPECT_FALSE(session->battery().isIdle());
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  EXPECT_EQ(session->battery().writes(), 3);
}

TEST_F(EmulatorSessionTest, ValidationReportFollowsTheEventsOnlyInValidationMode) {
  {
    auto plain = startedSession(EmulatorSystem::gba, testroms::gameBoyAdvanceRom());
    // Runs as far as the first report would be due, then pauses and stops, so the events that
    // write reports in validation mode have all occurred.
    runTicks(30);
    plain->togglePause();
    plain->stop();
    TALVO_WAIT_UNTIL(plain->battery().isIdle());
    EXPECT_FALSE(fs::exists(EmulatorValidationReport::folder()));
  }

  auto session = startedSession(EmulatorSystem::gba, testroms::gameBoyAdvanceRom(), true);
  const fs::path report = EmulatorValidationReport::fileURL(EmulatorSystem::gba);
  // A missing file is read as JSON null, so looking up a key gives null and fails the comparison
  // instead of throwing.
  const auto read = [&] { return nlohmann::json::parse(runtime::readWholeFile(report).value_or("null")); };
  // Reports are written on every 30th frame: none after 29, the first after 30.
  runTicks(29);
  EXPECT_FALSE(fs::exists(report));
  runTicks(1);
  EXPECT_EQ(read()["frames"], 30);
  session->input().setDesktopInputMask(EmulatorKeyMask::a);
  runTicks(30);
  nlohmann::json json = read();
  EXPECT_EQ(json["event"], "frame");
  EXPECT_EQ(json["frames"], 60);
  EXPECT_EQ(json["system"], "gba");
  EXPECT_EQ(json["romSHA256"], session->store()->romHash);
  EXPECT_EQ(json["heldMask"], EmulatorKeyMask::a);
  // Frames in a row with the same mask are joined into one entry. The key went down after frame
  // 30, which gives 30 frames with 0 and then 30 with the bit for A, which is 1.
  EXPECT_EQ(json["sampledMasks"], nlohmann::json::parse(R"([{"frames":30,"mask":0},{"frames":30,"mask":1}])"));
  EXPECT_EQ(json["recentInputSamples"].size(), 60u);
  EXPECT_EQ(json["recentInputSamples"][0]["frame"], 1);
  EXPECT_TRUE(json["ready"].get<bool>());
  // Counts the top-level keys, so a field added to the report or dropped from it has to be changed
  // here too.
  EXPECT_EQ(json.size(), 18u);
  EXPECT_TRUE(json.contains("availableSlots"));

  // The text itself: compact, keys in order.
  const std::string raw = runtime::readWholeFile(report).value_or("");
  // Looks at the raw text, since the parsed object sorts its keys itself and would hide their
  // order in the file. Searching backwards from position 0 finds the text only at the very start.
  EXPECT_EQ(raw.rfind("{\"audioMuted\":false,\"audioPlayedBuffers\":", 0), 0u) << raw.substr(0, 80);

  session->togglePause();
  // Read without a wait: the report is written before togglePause() returns.
  json = read();
  EXPECT_EQ(json["event"], "pause");
  EXPECT_TRUE(json["paused"].get<bool>());
  session->togglePause();
  EXPECT_EQ(read()["event"], "resume");

  // 200 frames keep the last 128 samples; the report shows them as of frame 180.
  runTicks(140);
  ASSERT_EQ(session->counters().recentInputSamples().size(), 128u);
  // 60 + 140 = 200 frames, and the last 128 of them begin at 200 - 127 = 73.
  EXPECT_EQ(session->counters().recentInputSamples().front().frame, 73);
  EXPECT_EQ(session->counters().recentInputSamples().back().frame, 200);
  json = read();
  EXPECT_EQ(json["frames"], 180);
  EXPECT_EQ(json["recentInputSamples"].size(), 128u);
  // The last multiple of 30 up to 200 is 180, so the file still shows that state: 180 - 127 = 53.
  EXPECT_EQ(json["recentInputSamples"][0]["frame"], 53);

  session->slots().saveSelected();
  TALVO_WAIT_UNTIL(!session->slots().isBusy());
  json = read();
  EXPECT_EQ(json["event"], "save");
  // No slot was selected in this test, so the save went to slot 1, the initial selection.
  EXPECT_EQ(json["availableSlots"], nlohmann::json::parse("[1]"));
  session->stop();
  // The stop event is in the report before the last battery save has finished.
  EXPECT_EQ(read()["event"], "stop");
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST_F(EmulatorSessionTest, TheLoopSavesTheBatteryEvery600FramesAndDropsAFrameCutShortByAStop) {
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom());
  // One frame short of the save, so the wait that follows would also uncover a save asked for too
  // early.
  runTicks(599);
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  EXPECT_EQ(session->battery().writes(), 0);
  runTicks(1);
  EXPECT_FALSE(session->battery().isIdle()) << "frame 600 asks for a save";
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  EXPECT_EQ(session->battery().writes(), 1);

  // A stop while the engine computes a frame: the frame is dropped whole.
  int pictures = 0;
  session->events().imageChanged.connect([&] { ++pictures; });
  // Fired directly and not through runTicks, which would wait until the frame is finished; the
  // stop has to arrive while the engine still works on it.
  ASSERT_TRUE(fireTick(clock));
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  // Gives a late result time to arrive. The frame must neither be counted nor show a picture, nor
  // schedule another tick.
  testsupport::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(session->counters().frames(), 600);
  EXPECT_EQ(pictures, 0);
  EXPECT_FALSE(clock.pending);
}

TEST_F(EmulatorSessionTest, AFailedFrameShowsItsTextPausesAndTheLoopTicksOnIdle) {
  // Declared before the session so that it outlives the engine working on it; the test changes it
  // while the session runs.
  FakeEngineState fake;
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom(), false, fakeGrivloEngine(fake));
  runTicks(2);
  ASSERT_EQ(session->counters().frames(), 2);
  // Held down so that there is a key for the failure to release.
  session->input().setDesktopInputMask(EmulatorKeyMask::start);

  fake.frameFails = true;
  runTicks(1);
  EXPECT_EQ(session->error(), localizedDescription(EmulatorFailure::coreFailed));
  EXPECT_TRUE(session->isPaused());
  EXPECT_EQ(session->input().keyMask(), 0u);
  EXPECT_FALSE(session->controller().appIsActive());
  const int engineFrames = fake.frames;
  // That these ticks complete at all shows that the loop went on after the failure. The resume
  // below needs no new start.
  runTicks(3);
  EXPECT_EQ(fake.frames, engineFrames) << "paused ticks leave the engine alone";

  fake.frameFails = false;
  session->togglePause();
  runTicks(1);
  // Two frames before the failure and one after it; the failed frame is not counted.
  EXPECT_EQ(session->counters().frames(), 3);
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
  // Checked once the last save is over, because the engine is closed after it, and exactly once.
  EXPECT_EQ(fake.destroys, 1);
}

// Kills or freezes the helper process of one session while a second one plays beside it. The first
// must report coreFailed and pause, and the second must not notice.
TEST_F(EmulatorSessionTest, AHelperKilledOrFrozenFailsOnlyItsOwnGame) {
  for (const int signal : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(signal == SIGKILL ? "killed" : "frozen");
    // Taken before the session starts, so that the helper can be found as the one child process
    // that is new. The healthy session starts only after that, or there would be two.
    const auto before = testroms::helperChildren();
    auto failing = startedSession(EmulatorSystem::gb, testroms::gameBoyRom());
    const pid_t helper = testroms::newHelper(before);
    ASSERT_GT(helper, 0);

    // A clock of its own lets the test tick either game without the other.
    ManualTickScheduler::Clock otherClock;
    EmulatorSessionModel::Options options;
    options.tickScheduler = std::make_unique<ManualTickScheduler>(otherClock);
    options.validationEnabled = false;
    auto healthy =
        std::make_unique<EmulatorSessionModel>(writeGame(EmulatorSystem::nes, testroms::nesRom()), std::move(options));
    healthy->start();
    TALVO_WAIT_UNTIL(healthy->isReady() || healthy->error());
    ASSERT_TRUE(healthy->isReady()) << healthy->error().value_or("");
    // Does for the second clock what runTicks does for the fixture's.
    const auto tickHealthy = [&] {
      ASSERT_TRUE(fireTick(otherClock));
      TALVO_WAIT_UNTIL(otherClock.pending != nullptr);
    };
    runTicks(2);
    tickHealthy();
    ASSERT_EQ(failing->counters().frames(), 2);

    ASSERT_EQ(::kill(helper, signal), 0);
    if (signal == SIGSTOP) {
      // The signal takes effect a little later. Without waiting for the state 'T', stopped, the
      // helper might still answer the next frame. A killed helper needs no such wait.
      TALVO_WAIT_UNTIL(testroms::processStatus(helper) && testroms::processStatus(helper)->state == 'T');
    }
    runTicks(1);
    // A frozen helper neither answers nor exits, so the session has to give up on it by itself.
    TALVO_WAIT_UNTIL(failing->error());
    EXPECT_EQ(failing->error(), localizedDescription(EmulatorFailure::coreFailed));
    EXPECT_TRUE(failing->isPaused());
    // A child that has ended but was not reaped would still have a status. The frozen helper does
    // not end by itself either, so the session has to end it.
    EXPECT_FALSE(testroms::processStatus(helper)) << "ended and reaped";

    healthy->input().setDesktopInputMask(EmulatorKeyMask::start);
    for (int i = 0; i < 3; ++i) tickHealthy();
    // One frame before the signal and three after it.
    EXPECT_EQ(healthy->counters().frames(), 4);
    EXPECT_FALSE(healthy->error());
    EXPECT_FALSE(healthy->isPaused());

    failing->stop();
    healthy->stop();
    TALVO_WAIT_UNTIL(failing->battery().isIdle() && healthy->battery().isIdle());
    // The NES test ROM records Start in byte 3 of its battery memory, so the input was really read
    // by the game that went on.
    EXPECT_EQ(storedBattery(*healthy).at(3), 1) << "Start reached the other game";
  }
}

TEST_F(EmulatorSessionTest, TheLoopTicksAtTheCoreRateHeldBetween40And65) {
  // Rates are held between 40 and 65, so 39.9 gives 1/40 = 0.025 and 120 gives 1/65, about 0.0154.
  // Zero would divide by zero and NaN fails every comparison; both must end up at the lower limit
  // too.
  for (const auto& [fps, interval] : {std::pair{60.0, 1 / 60.0},
                                      {50.0, 1 / 50.0},
                                      {40.0, 0.025},
                                      {39.9, 0.025},
                                      {0.0, 0.025},
                                      {std::nan(""), 0.025},
                                      {120.0, 1 / 65.0}}) {
    SCOPED_TRACE(fps);
    FakeEngineState fake;
    fake.fps = fps;
    // The clock is shared by all rounds, so the deadlines of the round before have to go. The
    // start and two ticks then give exactly three.
    clock.deadlines.clear();
    auto session = startedSession(EmulatorSystem::gb, testroms::gameBoyRom(), false, fakeGrivloEngine(fake));
    runTicks(2);
    EXPECT_EQ(session->counters().frames(), 2);
    ASSERT_EQ(clock.deadlines.size(), 3u);
    EXPECT_NEAR(clock.deadlines[2] - clock.deadlines[1], interval, 1e-9);
    session->stop();
    TALVO_WAIT_UNTIL(session->battery().isIdle());
  }
}

// A main loop busy drawing, or a processor shared with other work, starts ticks
// late: the loop keeps the core's rate all the same, each deadline an interval
// after the one before, and makes up the ticks a short stall missed.
TEST_F(EmulatorSessionTest, TicksThatStartLateKeepTheCoreRate) {
  auto session = startedSession(EmulatorSystem::nes, testroms::nesRom());
  const double interval = EmulatorFrameTiming::interval(session->info()->fps);
  // Drops the deadline of the tick already waiting, so the ten ticks below leave ten entries.
  clock.deadlines.clear();
  // Late by up to an interval (a main loop busy drawing), and by several (a processor shared with other work).
  for (const double lateness : {0.004, 0.0, 0.011, 0.002, 0.05, 0.009, 0.0, 0.09, 0.005, 0.012}) {
    ASSERT_TRUE(clock.deadline);
    // Moves the clock past the deadline. If the next deadline were counted from this time, the gap
    // would grow by the lateness: 0.05 s late at a 1/60 s interval would cost three ticks.
    clock.now = *clock.deadline + lateness;
    ASSERT_TRUE(fireTick(clock));
    TALVO_WAIT_UNTIL(clock.pending != nullptr);
  }
  ASSERT_EQ(clock.deadlines.size(), 10u);
  for (std::size_t i = 1; i < clock.deadlines.size(); ++i)
    EXPECT_NEAR(clock.deadlines[i] - clock.deadlines[i - 1], interval, 1e-9) << i;
  EXPECT_EQ(session->counters().frames(), 10);
  session->stop();
  TALVO_WAIT_UNTIL(session->battery().isIdle());
}

TEST(EmulatorValidationModeTest, TheLaunchArgumentLeavesArgvAndTurnsTheFlagOn) {
  std::string program = "TalvoBrowser", flag = "-emulator-validation", url = "https://example.org/";
  // Laid out as main receives it, with a null after the last argument that argc does not count.
  // The flag appears twice, in the middle and at the end, to show that both are taken out.
  std::vector<char*> argv{program.data(), flag.data(), url.data(), flag.data(), nullptr};
  int argc = 4;
  EmulatorValidationMode::takeLaunchArgument(argc, argv.data());
  EXPECT_EQ(argc, 2);
  EXPECT_EQ(std::string(argv[1]), url);
  // The null moves up with the arguments, so code that reads argv up to the null stops at the
  // right place too.
  EXPECT_EQ(argv[2], nullptr);
  EXPECT_TRUE(EmulatorValidationMode::isEnabled());
}

} // namespace
} // namespace emulator
