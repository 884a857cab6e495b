// The espeak-ng engine and the speech controller over it, playing into a fake
// sink (in real time where the timing of words matters).
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/engine/AudioOutputDevices.h"
#include "readaloud/engine/EspeakSpeechEngine.h"
#include "readaloud/engine/SpeechAudioOutput.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/BackgroundThreads.h"
#include "runtime/ScopedConnection.h"
#include "runtime/UserDefaults.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include "foundation/Utf16.h"

#include <glib.h>
#include <gst/gst.h>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace readaloud;

namespace {

// Collects engine events in arrival order for checks after the fact. The handler set by attach
// points at this object, so the log must not be moved once attached.
struct EventLog {
  std::vector<SpeechEngineEvent> events;

  void attach(SpeechEngine& engine) {
    engine.setEventHandler([this](const SpeechEngineEvent& event) { events.push_back(event); });
  }
  bool has(SpeechEngineEvent::Kind kind, UtteranceID id) const {
    return std::any_of(events.begin(), events.end(),
                       [&](const auto& e) { return e.kind == kind && e.utterance == id; });
  }
  // Event ranges count UTF-16 units, so the text is converted, cut in that form and turned back to
  // UTF-8. Cutting the UTF-8 string directly would go wrong after the first non-ASCII letter.
  std::vector<std::string> words(const std::string& text, UtteranceID id) const {
    const std::u16string units = foundation::toUtf16(text);
    std::vector<std::string> spoken;
    for (const auto& e : events) {
      if (e.kind == SpeechEngineEvent::Kind::willSpeakRange && e.utterance == id)
        spoken.push_back(foundation::toUtf8(units.substr(e.range.location, e.range.length)));
    }
    return spoken;
  }
  std::size_t count(SpeechEngineEvent::Kind kind) const {
    return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.kind == kind; });
  }
};

// Points the sound output at GStreamer's fakesink through the environment, so that no sound device
// is needed. The variable is read by code under test, hence it is set before a test body makes an
// engine, and TearDown removes it along with the defaults so that nothing leaks into the next
// test.
class EspeakEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    runtime::UserDefaults::resetStandard();
    g_setenv(runtime::AudioSinkSetting::environmentVariable, "fakesink", TRUE);
  }
  void TearDown() override {
    g_unsetenv(runtime::AudioSinkSetting::environmentVariable);
    runtime::UserDefaults::resetStandard();
  }

  static EspeakSpeechEngine::Options realTime() {
    EspeakSpeechEngine::Options options;
    // Makes the sink consume audio at playing speed. Without it a whole utterance could be over
    // before a test manages to pause or stop it.
    options.output.syncToClock = true;
    return options;
  }

  testsupport::TempTalvoHome home;
};

// A silent sink that adds up the seconds of audio that reached it, without
// waiting for the clock.
struct CountingSink {
  // Atomic because GStreamer emits the handoff on a streaming thread while the test reads the
  // total on its own, and shared because the sink's handler holds it as well.
  std::shared_ptr<std::atomic<std::uint64_t>> nanoseconds = std::make_shared<std::atomic<std::uint64_t>>(0);

  EspeakSpeechEngine::Options options() const {
    EspeakSpeechEngine::Options made;
    made.output.syncToClock = false;
    made.output.makeSink = [counted = nanoseconds] {
      GstElement* sink = gst_element_factory_make("fakesink", nullptr);
      // fakesink does not emit handoff unless this property is set.
      g_object_set(sink, "signal-handoffs", TRUE, nullptr);
      // The handler gets a heap copy of the shared pointer as its data, and the closure notify
      // deletes that copy when the signal connection goes away. The total therefore lives at least
      // as long as the handler.
      g_signal_connect_data(
          sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer total) {
            // An unset duration is the largest 64-bit value, and adding it would wrap the total.
            if (GST_BUFFER_DURATION_IS_VALID(buffer))
              (*static_cast<std::shared_ptr<std::atomic<std::uint64_t>>*>(total))
                  ->fetch_add(GST_BUFFER_DURATION(buffer));
          }),
          new std::shared_ptr<std::atomic<std::uint64_t>>(counted),
          +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<std::atomic<std::uint64_t>>*>(data); },
          GConnectFlags(0));
      return sink;
    };
    return made;
  }
  double seconds() const { return static_cast<double>(nanoseconds->load()) / GST_SECOND; }
};

SpeechUtterance utterance(UtteranceID id, std::string text, std::string language = "en") {
  return {.id = id,
          .text = std::move(text),
          .voiceID = std::nullopt,
          .languageIdentifier = std::move(language),
          .wordsPerMinute = 175};
}

} // namespace

TEST_F(EspeakEngineTest, WordsFollowPlaybackWithUtf16RangesAndTheUtteranceFinishes) {
  EspeakSpeechEngine engine(realTime());
  EventLog log;
  log.attach(engine);
  // The text makes bytes, code points and UTF-16 units disagree: "wörld" starts at unit 9, because
  // the emoji takes two units, but at code point 8 and at byte 12. A range in the wrong unit would
  // cut out a different word.
  const std::string text = "Héllo \U0001F600 wörld, 你好 again";
  engine.speak(utterance(1, text));
  EXPECT_TRUE(engine.isSpeaking());
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 1));
  EXPECT_FALSE(engine.isSpeaking());
  ASSERT_TRUE(log.has(SpeechEngineEvent::Kind::started, 1));
  const auto words = log.words(text, 1);
  // Only a lower bound, since how many words the engine reports for the Chinese part is not fixed
  // here.
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words.front(), "Héllo");
  EXPECT_NE(std::find(words.begin(), words.end(), "wörld"), words.end());
  EXPECT_EQ(words.back(), "again");
  // Events come in order: start, words, finish.
  EXPECT_EQ(log.events.front().kind, SpeechEngineEvent::Kind::started);
  EXPECT_EQ(log.events.back().kind, SpeechEngineEvent::Kind::finished);

  // The next utterance follows on the same stream.
  engine.speak(utterance(2, "Second one."));
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 2));
}

TEST_F(EspeakEngineTest, MarkupAndPhonemeBracketsAreSpokenAsWritten) {
  EspeakSpeechEngine engine;
  EventLog log;
  log.attach(engine);
  // Read as SSML, the tag would vanish from the speech, and [[...]] is espeak's notation for
  // phoneme input. Both must come through as plain words.
  const std::string text = "one <speak> two [[h@'loU]] three";
  engine.speak(utterance(1, text));
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 1));
  const auto words = log.words(text, 1);
  EXPECT_NE(std::find(words.begin(), words.end(), "speak"), words.end());
  EXPECT_EQ(words.back(), "three");
  // Phoneme input is off: the bracket's letters are read as text.
  EXPECT_NE(std::find(words.begin(), words.end(), "@"), words.end());
}

TEST_F(EspeakEngineTest, PauseHoldsAtTheNextWordAndContinueGoesOn) {
  EspeakSpeechEngine engine(realTime());
  EventLog log;
  log.attach(engine);
  const std::string text = "One two three four five six seven eight nine ten.";
  engine.speak(utterance(1, text));
  // Waits for a word so that the pause meets an utterance that is really playing.
  TALVO_WAIT_UNTIL(log.words(text, 1).size() >= 1);
  engine.pauseAtNextWord();
  // The pause takes hold at a word boundary, not at the call, so the words are counted only after
  // the engine reports it.
  TALVO_WAIT_UNTIL(engine.isPaused());
  const auto heldAt = log.words(text, 1).size();
  // At 175 words a minute a word takes about 0.34 seconds, so 600 ms would let another one through
  // if the pause did not hold.
  testsupport::spinFor(std::chrono::milliseconds(600));
  EXPECT_EQ(log.words(text, 1).size(), heldAt) << "no word while paused";
  EXPECT_FALSE(log.has(SpeechEngineEvent::Kind::finished, 1));

  EXPECT_TRUE(engine.continueSpeaking());
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 1));
  EXPECT_EQ(log.words(text, 1).back(), "ten");
}

TEST_F(EspeakEngineTest, StopSilencesAtOnceAndReportsACancel) {
  EspeakSpeechEngine engine(realTime());
  EventLog log;
  log.attach(engine);
  const std::string text = "This sentence is long enough that it is still playing when it is stopped by the test.";
  engine.speak(utterance(1, text));
  TALVO_WAIT_UNTIL(log.words(text, 1).size() >= 2);
  engine.stopSpeaking();
  // The engine counts as silent as soon as stopSpeaking returns, while the cancel event arrives
  // later through the main loop.
  EXPECT_FALSE(engine.isSpeaking());
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::cancelled, 1));
  // Counted after the cancel. Playing the second utterance to its end then gives stray words of
  // the first time to show up.
  const auto wordsAtStop = log.words(text, 1).size();

  engine.speak(utterance(2, "After the stop."));
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 2));
  EXPECT_EQ(log.words(text, 1).size(), wordsAtStop) << "nothing of the stopped utterance after its cancel";
  EXPECT_FALSE(log.has(SpeechEngineEvent::Kind::finished, 1));
}

TEST_F(EspeakEngineTest, QuittingEndsTheSpeechThreadAndSpeakingLaterStartsItAgain) {
  EspeakSpeechEngine engine(realTime());
  EventLog log;
  log.attach(engine);
  std::string text;
  // About 10,000 characters, far more than could be spoken during the test, so synthesis is still
  // busy when the threads are ended.
  for (int i = 0; i < 200; ++i) text += "A sentence that takes its time to be spoken aloud. ";
  engine.speak(utterance(1, text));
  TALVO_WAIT_UNTIL(log.words(text, 1).size() >= 1);
  // Its synthesis stops at its next block, so quitting does not wait for the whole text.
  runtime::endBackgroundThreads();
  EXPECT_EQ(runtime::runningBackgroundThreads(), 0u);

  // Clears the interrupted first utterance before the second is given to the engine, which has to
  // start its thread again for it.
  engine.stopSpeaking();
  engine.speak(utterance(2, "After quitting."));
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::finished, 2));
}

TEST_F(EspeakEngineTest, TheSinkCountsAsInUseWhileItsPipelineLives) {
  EXPECT_TRUE(AudioOutputDevices::sinks().empty());
  {
    SpeechAudioOutput output({});
    ASSERT_TRUE(output.prepare(22050));
    // The sink is listed once prepare has built the pipeline; leaving the inner scope destroys the
    // output and takes it off the list again.
    EXPECT_EQ(AudioOutputDevices::sinks().size(), 1u);
  }
  EXPECT_TRUE(AudioOutputDevices::sinks().empty());
}

TEST_F(EspeakEngineTest, MissingDataOrSoundOutputFailsWithoutACrash) {
  testsupport::TempFolder empty;
  EspeakSpeechEngine::Options noData;
  // An empty folder stands in for a missing installation: no voices are listed, and speaking
  // reports a failure event.
  noData.dataFolder = empty.path();
  EspeakSpeechEngine withoutData(noData);
  EventLog log;
  log.attach(withoutData);
  EXPECT_TRUE(withoutData.installedVoices().empty());
  withoutData.speak(utterance(1, "Anything."));
  TALVO_WAIT_UNTIL(log.has(SpeechEngineEvent::Kind::failed, 1));
  EXPECT_EQ(log.events.back().failure, SpeechEngineFailure::engineUnavailable);

  // No GStreamer element has this name, so making the sink fails. It is set before the second
  // engine is made, and the failure must differ from the one for missing data.
  g_setenv(runtime::AudioSinkSetting::environmentVariable, "talvonosuchsink", TRUE);
  EspeakSpeechEngine withoutSink;
  EventLog sinkLog;
  sinkLog.attach(withoutSink);
  withoutSink.speak(utterance(2, "Anything."));
  TALVO_WAIT_UNTIL(sinkLog.has(SpeechEngineEvent::Kind::failed, 2));
  EXPECT_EQ(sinkLog.events.back().failure, SpeechEngineFailure::noAudioOutput);
}

TEST_F(EspeakEngineTest, TheControllerReadsAnEnglishAndAChineseChunkToTheEnd) {
  ReaderSpeechController controller;
  std::vector<std::string> languages;
  std::vector<int> offsets;
  // Languages are noted only when they change. Offsets are noted only for chunk 0, because the
  // next chunk starts again from 0 and would break the sorted check.
  controller.events().changed.connect([&] {
    if (languages.empty() || languages.back() != controller.voices().currentLanguageIdentifier())
      languages.push_back(controller.voices().currentLanguageIdentifier());
    if (controller.currentChunkIndex() == 0) offsets.push_back(controller.characterOffset());
  });
  controller.start({"Reading aloud works.\nIt moves word by word.", "今天天气很好，我们一起去公园散步吧。"}, {}, 0, 0,
                   "Test", 0);
  TALVO_WAIT_UNTIL(!controller.isActive());
  EXPECT_EQ(controller.errorKey(), std::nullopt);
  EXPECT_EQ(controller.currentChunkIndex(), 1);
  EXPECT_NE(std::find(languages.begin(), languages.end(), "zh"), languages.end());
  EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end())) << "the position only moves forward";
  // "aloud" starts at offset 8 of "Reading aloud works.", after seven letters and a space.
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), 8), offsets.end()) << "\"aloud\" was heard";
}

TEST_F(EspeakEngineTest, TheControllerSaysSoWithoutASoundOutput) {
  // Set before the controller exists, since it makes its own engine.
  g_setenv(runtime::AudioSinkSetting::environmentVariable, "talvonosuchsink", TRUE);
  ReaderSpeechController controller;
  std::optional<std::string> message;
  controller.events().failed.connect([&](const std::string& key) { message = key; });
  controller.start({"Nothing will be heard."}, {}, 0, 0, "Test", 0);
  // The failure is reported through the main loop some time after start has returned.
  TALVO_WAIT_UNTIL(message.has_value());
  EXPECT_EQ(*message, ReaderSpeechController::noAudioOutputKey);
  EXPECT_FALSE(controller.isActive());
}

// Compares the controller's times with the audio that reached the sink. The sink counts seconds
// without waiting for the clock, so three whole readings run quickly, and the change handler takes
// its samples as the reading crosses from chapter one into chapter two.
TEST_F(EspeakEngineTest, ShownAndPublishedTimesAreTheAudioPlayedAtEachSpeedAcrossAChapterEnd) {
  const std::vector<std::string> book{
      "The first chapter opens here.\nIt has a second paragraph that runs a little longer than the first one.",
      "A short end.", "The second chapter starts.\nIts last line is this one."};
  for (const int speed : {50, 100, 300}) {
    SCOPED_TRACE(speed);
    // A new sink for each speed, so its total starts at zero.
    CountingSink sink;
    ReaderSpeechController controller(
        {std::make_unique<EspeakSpeechEngine>(sink.options()), mainLoopSpeechScheduler()});
    controller.voices().setSpeed(speed);
    // -1 marks a value not taken yet, which also lets the handler catch the crossing only once.
    double playedInChapterOne = -1, shownForChapterOne = -1, publishedAtChapterTwo = -1;
    controller.events().changed.connect([&] {
      if (!controller.isActive()) return;
      if (controller.progress().currentChapterIndex() == 0) {
        // Overwritten at each change, so what remains is the last time shown before the chapter
        // ended.
        shownForChapterOne = controller.progress().chapterSeconds();
      } else if (playedInChapterOne < 0) {
        // The first change in chapter two: the total so far is what chapter one played.
        playedInChapterOne = sink.seconds();
        publishedAtChapterTwo = controller.nowPlayingState().elapsed;
        // Set only now, because during chapter one it would have stopped the reading at that
        // chapter's end.
        controller.sleepTimer().set(ReaderSpeechSleepTimer::atChapterEnd);
      }
    });
    controller.start(book, {{"One", 0}, {"Two", 2}}, 0, 0, "Book", 0);
    TALVO_WAIT_UNTIL(!controller.isActive());
    ASSERT_EQ(controller.errorKey(), std::nullopt);
    ASSERT_GT(playedInChapterOne, 0);
    EXPECT_NEAR(shownForChapterOne, playedInChapterOne, 1.0) << "chapter one, from its last word";
    // The published position counts from the start of the chapter, so it is back at zero on
    // crossing.
    EXPECT_NEAR(publishedAtChapterTwo, 0, 1e-9);

    // The second chapter was heard to its end: its times are the audio that played in it.
    const double played = sink.seconds() - playedInChapterOne;
    EXPECT_NEAR(controller.progress().chapterSeconds(), played, 1.0);
    const auto state = controller.nowPlayingState();
    EXPECT_NEAR(state.duration, played, 1.0);
    EXPECT_NEAR(state.elapsed, played, 1.0);
    EXPECT_DOUBLE_EQ(state.rate, 1);
    const auto shown = controller.progress().chapterProgressText();
    const auto slash = shown.find('/');
    ASSERT_NE(slash, std::string::npos);
    // At the end of the chapter the elapsed part and the total must read the same.
    EXPECT_EQ(shown.substr(0, slash), shown.substr(slash + 1));
    // Takes minutes and seconds from fixed places after the slash: in "00:05/00:05" the minutes
    // are at slash + 1 and the seconds at slash + 4. This holds for chapters under an hour, which
    // have no hours part.
    const int shownSeconds = std::stoi(shown.substr(slash + 1, 2)) * 60 + std::stoi(shown.substr(slash + 4, 2));
    EXPECT_NEAR(shownSeconds, played, 1.0) << shown;
  }
}

TEST_F(EspeakEngineTest, StartedMidChapterThePublishedPositionOnlyMovesOnWithTheAudioPlayed) {
  // Far more text before the start than is heard: its time dwarfs the heard part, and the
  // engine's pace is far from the 7 characters a second guessed before anything played.
  struct Case {
    // One run: skippedLine is repeated skippedLines times as the chunk before the start, then
    // heard and lastLine form the chunk that is read. The English cases skip 60 lines of 55
    // characters, 3,300 in all, and the Chinese one 100 lines of 15, or 1,500.
    const char* name;
    std::string skippedLine;
    int skippedLines;
    std::string heard;
    std::string lastLine;
    int speed;
  };
  const std::string englishLine = "This line comes before the place where reading starts.\n";
  const std::string englishHeard = "Reading starts here and goes on for a while, long enough to learn the pace. ";
  const std::string chineseLine = "这一行在开始朗读的地方之前。\n";
  const std::string chineseHeard = "今天天气很好，我们一起去公园散步吧。";
  for (const auto& c : std::vector<Case>{
           {"fast English", englishLine, 60, englishHeard + englishHeard + englishHeard, "It ends the chapter.", 300},
           {"slow English", englishLine, 60, englishHeard, "It ends the chapter.", 50},
           {"Chinese", chineseLine, 100, chineseHeard, "这一章到此结束。", 100}}) {
    SCOPED_TRACE(c.name);
    std::string before;
    for (int line = 0; line < c.skippedLines; ++line) before += c.skippedLine;
    const std::vector<std::string> book{before, c.heard + "\n" + c.lastLine, "The next chapter."};
    // In real time, so that the desktop's running position can be told from a seek.
    CountingSink sink;
    // Keeps the counting sink but lets it follow the clock.
    auto options = sink.options();
    options.output.syncToClock = true;
    ReaderSpeechController controller({std::make_unique<EspeakSpeechEngine>(options), mainLoopSpeechScheduler()});
    controller.voices().setSpeed(c.speed);
    // What the desktop was given before the pace was known, then from then on.
    std::vector<ReaderNowPlayingState> unknown;
    std::vector<double> published;
    double playedAtSettling = -1, playedAtEnd = -1, publishedAtEnd = -1;
    int offsetAtEnd = 0;
    controller.events().changed.connect([&] {
      // Only chapter one is sampled; the position starts over in the next.
      if (!controller.isActive() || controller.progress().currentChapterIndex() != 0) return;
      const auto state = controller.nowPlayingState();
      // A one-way switch: states without a length go to unknown until the first one with a length.
      // From then on everything goes to published, so a length that was lost again would not be
      // hidden among the unknown ones.
      if (published.empty() && !(state.duration > 0)) {
        unknown.push_back(state);
        return;
      }
      // The audio already played when the first position was published, used below as the base for
      // comparing progress.
      if (published.empty()) playedAtSettling = sink.seconds();
      published.push_back(state.elapsed);
      // Overwritten at each change while the heard chunk is speaking, so the three values end up
      // belonging to the same last moment of it.
      if (controller.isSpeaking() && controller.currentChunkIndex() == 1) {
        playedAtEnd = sink.seconds();
        publishedAtEnd = state.elapsed;
        offsetAtEnd = controller.characterOffset();
      }
    });
    std::vector<double> seeks;
    // The now-playing controller is shared and outlives this loop pass, while the handler refers
    // to the local seeks. The scoped connection cuts it off in time.
    runtime::ScopedConnection seeked =
        ReaderNowPlayingController::shared().seeked.connect([&](double seconds) { seeks.push_back(seconds); });
    // Starts at chunk 1 of a chapter that begins at chunk 0, so the skipped chunk counts towards
    // the position without being played.
    controller.start(book, {{"One", 0}, {"Two", 2}}, 1, 0, "Book", 0);
    controller.sleepTimer().set(ReaderSpeechSleepTimer::atChapterEnd);
    TALVO_WAIT_UNTIL(!controller.isActive());
    ASSERT_EQ(controller.errorKey(), std::nullopt);
    ASSERT_GT(published.size(), 3u) << "the pace was never known";
    for (const auto& state : unknown) {
      EXPECT_EQ(state.duration, 0) << "a length before the pace was known";
      EXPECT_EQ(state.elapsed, 0) << "a position before the pace was known";
    }
    // Finds the first neighbouring pair in which the position fell; the small margin lets rounding
    // pass.
    const auto back =
        std::adjacent_find(published.begin(), published.end(), [](double a, double b) { return b < a - 1e-9; });
    EXPECT_TRUE(back == published.end()) << "went back from " << *back << " to " << *std::next(back);
    ASSERT_GT(playedAtEnd, playedAtSettling);
    // Taking differences cancels the skipped text's time, which is in both published values, and
    // leaves only the movement to compare with the audio.
    EXPECT_NEAR(publishedAtEnd - published.front(), playedAtEnd - playedAtSettling, 1.0)
        << "the position moved with the audio";

    // The published position is the skipped text's time plus the audio played; that time is
    // the engine's pace (the heard part's), not the first guess.
    const double skipped = publishedAtEnd - playedAtEnd;
    // offsetAtEnd counts from the start of the heard chunk, so this is characters per second of
    // real audio. For example, 150 characters in 10 seconds give a pace of 15; 3,300 skipped
    // characters should then count for 220 seconds, give or take 55.
    const double pace = offsetAtEnd / playedAtEnd;
    // Measured in UTF-16 units, like the controller's offsets.
    const double skippedCharacters = static_cast<double>(foundation::utf16Length(before));
    EXPECT_NEAR(skipped, skippedCharacters / pace, 0.25 * skippedCharacters / pace)
        << "at " << pace << " characters a second, not " << skippedCharacters / skipped;
    // Once the length and position are known, the desktop is told of them once.
    for (const double seek : seeks) EXPECT_NEAR(seek, published.front(), 1.0);
    // At most one seek may be announced, as clients follow a running position by themselves and a
    // repeated one would make their display jump.
    EXPECT_LE(seeks.size(), 1u);
  }
}
