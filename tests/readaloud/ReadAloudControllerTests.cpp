/*
 * Exercises the speech controller against a fake engine and a hand-moved clock. A test makes a
 * controller, starts it on text chunks, then plays the engine's part by reporting words, finishes
 * and failures, and checks position, spoken text and ownership of the now-playing state. The
 * fixture's engine pointer follows the latest make, so a test with two controllers must save the
 * earlier one. Work that the controller puts off is let through by settle, deliverPending or the
 * scheduler before it is checked.
 */
#include "SpeechControllerFixture.h"

#include "language/AppLanguage.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"

using namespace readaloudtest;
using readaloud::ReaderNowPlayingCommand;
using readaloud::ReaderNowPlayingController;
using Chapter = reader::ReaderNavigationChapter;

namespace {

// Many offsets below rest on these lengths: the first paragraph has 44 characters, its newline is
// at 44, the second paragraph starts at 45, and the chunk is 77 long. Changing the text changes
// those expectations.
const std::string english = "The quick brown fox jumps over the lazy dog.\nA second paragraph follows here.";
const std::string chinese = "今天天气很好，我们一起去公园散步吧。\n公园里有很多人在跑步。";

std::vector<std::string> chunksOf(int count, const std::string& text = english) {
  return std::vector<std::string>(count, text);
}

} // namespace

TEST_F(SpeechControllerTest, StartClampsThePositionAndSpeaksOneParagraph) {
  auto& controller = make();
  // Chunk 99 is clamped to the last of the five, index 4, and offset 4 is the q of "quick".
  controller.start(chunksOf(5), {}, 99, 4, "Book", 2);
  EXPECT_TRUE(controller.isActive());
  EXPECT_TRUE(controller.isSpeaking());
  EXPECT_EQ(controller.currentChunkIndex(), 4);
  ASSERT_EQ(engine->spoken.size(), 1u);
  // From offset 3 to the paragraph's end: never across a paragraph.
  EXPECT_EQ(engine->last().text, "quick brown fox jumps over the lazy dog.");
  EXPECT_EQ(controller.characterOffset(), 4);

  // An offset past its chunk yields nothing there: the next chunk is read.
  auto& other = make();
  other.start({"first chunk", "second chunk"}, {}, 0, 500, "", 0);
  ASSERT_EQ(engine->spoken.size(), 1u);
  EXPECT_EQ(engine->last().text, "second chunk");
  EXPECT_EQ(other.currentChunkIndex(), 1);
  // An empty title falls back to a localized text.
  EXPECT_EQ(other.nowPlayingTitle(), AppLanguage::localized("reader.readAloud"));
}

// A chapter of pictures has nothing to say: reading starts at the next chapter with words, not after them all.
TEST_F(SpeechControllerTest, PicturesArePassedOverToTheNextWords) {
  // U+FFFC is Unicode's object replacement character, which holds the place of a picture in text.
  const std::string picture = "\uFFFC";
  auto& controller = make();
  // The start is chunk 1, but chunks 1 and 2 hold just pictures and a newline, so the first words
  // are in chunk 3, where "Three" begins.
  controller.start({"Chapter one.", picture + "\n" + picture, picture, "Chapter three.", "The last chapter."},
                   {{"One", 0}, {"Pictures", 1}, {"Three", 3}, {"Last", 4}}, 1, 0, "Book", 0);
  ASSERT_EQ(engine->spoken.size(), 1u);
  EXPECT_EQ(engine->last().text, "Chapter three.");
  EXPECT_EQ(controller.currentChunkIndex(), 3);
  // Pictures beside words in one paragraph are part of it; a picture paragraph between words is passed over.
  auto& mixed = make();
  mixed.start({picture + "\nWords after a picture.\n" + picture + "\nMore words."}, {}, 0, 0, "Book", 0);
  EXPECT_EQ(engine->last().text, "Words after a picture.");
  // Ending the first spoken paragraph shows that the picture paragraph between the words is
  // skipped without an utterance of its own.
  engine->finish();
  EXPECT_EQ(engine->last().text, "More words.");
}

TEST_F(SpeechControllerTest, EmptyChunkListsChangeNothing) {
  auto& controller = make();
  controller.start({}, {}, 0, 0, "Nothing", 0);
  controller.enqueue({}, "Nothing");
  EXPECT_FALSE(controller.isActive());
  EXPECT_TRUE(engine->spoken.empty());

  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  // An empty start must not replace a running session: it stays active and keeps its title.
  controller.start({}, {}, 0, 0, "Other", 0);
  EXPECT_TRUE(controller.isActive());
  EXPECT_EQ(controller.nowPlayingTitle(), "Book");
}

TEST_F(SpeechControllerTest, ChapterStartsIgnoreOutsideEntriesAndTheLaterTitleWins) {
  auto& controller = make();
  // Of five chunks, index 7 is outside and dropped. Chunk 3 is named twice and yields one start
  // with the later title, and the entry for 0 is sorted to the front although it is listed after
  // them.
  controller.start(chunksOf(5),
                   {Chapter{"Three", 3}, Chapter{"Three again", 3}, Chapter{"Zero", 0}, Chapter{"Seven", 7}}, 3, 0,
                   "Book", 0);
  EXPECT_EQ(controller.progress().chapterStartIndices(), (std::vector<int>{0, 3}));
  EXPECT_EQ(controller.nowPlayingState().chapter, "Three again");
  // The range is half open: the last chapter covers chunks 3 and 4, and 5 is the chunk count.
  EXPECT_EQ(controller.progress().currentChapterRange(), (std::pair<int, int>{3, 5}));
  controller.moveChapter(-1);
  EXPECT_EQ(controller.nowPlayingState().chapter, "Zero");
  // Even with no chapters and no chunks there is one start, at 0.
  EXPECT_EQ(ReaderSpeechProgress::chapterStartsFrom({}, 0), (std::vector<int>{0}));
}

TEST_F(SpeechControllerTest, WordsMoveThePositionAndReadingGoesOnToTheEnd) {
  auto& controller = make();
  controller.start({english, chinese}, {}, 0, 0, "Mixed", 0);
  EXPECT_EQ(controller.voices().currentLanguageIdentifier(), "en");
  engine->started();
  // "quick" is at offset 4 and "brown" at 10, both counted from the start of the chunk because the
  // first paragraph begins there.
  engine->word(4, 5);
  EXPECT_EQ(controller.characterOffset(), 4);
  engine->word(10, 5);
  EXPECT_EQ(controller.characterOffset(), 10);

  // The next paragraph of the same chunk has been spoken by the time finish returns, with no
  // settle in between.
  engine->finish();
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(engine->last().text, "A second paragraph follows here.");
  // 44 characters and the newline put the second paragraph at 45. Engine ranges count from the
  // utterance, so the controller must add this base.
  EXPECT_EQ(controller.characterOffset(), 45);
  engine->word(2, 6); // "second", counted from the utterance's start
  EXPECT_EQ(controller.characterOffset(), 47);

  // The chunk is done: the next one is detected as Chinese and read with its voice.
  engine->finish();
  settle();
  EXPECT_EQ(controller.currentChunkIndex(), 1);
  EXPECT_EQ(controller.voices().currentLanguageIdentifier(), "zh");
  EXPECT_EQ(controller.voices().selectedVoiceID(), std::optional<std::string>("sit/cmn"));
  EXPECT_EQ(engine->last().voiceID, std::optional<std::string>("sit/cmn"));
  EXPECT_EQ(engine->last().text, "今天天气很好，我们一起去公园散步吧。");

  // One finish for each of the two Chinese paragraphs; after the second there is nothing left and
  // the session ends.
  engine->finish();
  engine->finish();
  settle();
  EXPECT_FALSE(controller.isActive());
  EXPECT_FALSE(controller.isSpeaking());
  // The last position stays readable.
  EXPECT_EQ(controller.currentChunkIndex(), 1);
  // Offsets count UTF-16 units, so the end is measured on a UTF-16 copy of the chunk; its UTF-8
  // byte length would be far larger.
  EXPECT_EQ(controller.characterOffset(),
            static_cast<int>(std::u16string(u"今天天气很好，我们一起去公园散步吧。\n公园里有很多人在跑步。").size()));
}

TEST_F(SpeechControllerTest, EventsOfReplacedUtterancesAreDropped) {
  auto& controller = make();
  controller.start(chunksOf(3), {}, 0, 0, "Book", 0);
  // Saved before the seek, since the seek replaces this utterance and last() then returns the new
  // one.
  const UtteranceID first = engine->last().id;
  controller.seekToCharacterOffset(20);
  engine->deliverPending(); // the cancel of the first utterance
  settle();
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(controller.characterOffset(), 20);

  // Each late event would do visible harm if it were matched to the current utterance: the word
  // would move the position back, the finish would start another paragraph, and the failure would
  // end the session.
  engine->emit(SpeechEngineEvent::word(first, {0, 3}));
  engine->emit(SpeechEngineEvent::of(SpeechEngineEvent::Kind::finished, first));
  engine->emit(SpeechEngineEvent::failedWith(first, SpeechEngineFailure::noAudioOutput));
  EXPECT_EQ(controller.characterOffset(), 20);
  EXPECT_TRUE(controller.isActive());
  EXPECT_EQ(engine->spoken.size(), 2u);
}

TEST_F(SpeechControllerTest, PauseHoldsTheUtteranceAndResumeContinuesIt) {
  auto& controller = make();
  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  engine->started();
  controller.pause();
  EXPECT_TRUE(engine->isPaused());
  EXPECT_FALSE(controller.isSpeaking());
  EXPECT_TRUE(controller.isPausedByUser());

  controller.togglePause();
  EXPECT_TRUE(controller.isSpeaking());
  EXPECT_EQ(engine->spoken.size(), 1u) << "the paused utterance goes on, no new one";

  // A seek while paused moves the position only; resume speaks from there.
  controller.pause();
  // Offset 49 is four characters into the second paragraph at 45, past "A se", so resume speaks
  // from "cond". The held utterance no longer matches the position, and a new one is needed.
  controller.seekToCharacterOffset(49);
  settle();
  EXPECT_EQ(engine->spoken.size(), 1u);
  EXPECT_EQ(controller.characterOffset(), 49);
  EXPECT_FALSE(controller.isSpeaking());
  controller.resume();
  settle();
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(engine->last().text, "cond paragraph follows here.");
}

TEST_F(SpeechControllerTest, AnUtteranceThatEndsWhilePausedLeavesTheNextForResume) {
  auto& controller = make();
  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  controller.pause();
  // The finish completes the first paragraph but must not start the second while the user's pause
  // holds; the count stays at 1 until resume.
  engine->finish();
  EXPECT_EQ(engine->spoken.size(), 1u);
  controller.resume();
  settle();
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(engine->last().text, "A second paragraph follows here.");
}

TEST_F(SpeechControllerTest, ChapterMovesJumpsAndSkipsStayInRange) {
  auto& controller = make();
  const std::vector<Chapter> chapters = {{"One", 0}, {"Two", 2}, {"Three", 4}};
  controller.start(chunksOf(6), chapters, 0, 0, "Book", 0);
  // Chapters start at 0, 2 and 4. A move before the first or past the last stops at that chapter,
  // so moving by 5 from chapter two lands on chunk 4.
  controller.moveChapter(-1);
  EXPECT_EQ(controller.currentChunkIndex(), 0);
  EXPECT_FALSE(controller.progress().canMoveToPreviousChapter());
  controller.moveChapter(1);
  EXPECT_EQ(controller.currentChunkIndex(), 2);
  controller.moveChapter(5);
  EXPECT_EQ(controller.currentChunkIndex(), 4);
  EXPECT_FALSE(controller.progress().canMoveToNextChapter());
  controller.moveChapter(1);
  EXPECT_EQ(controller.currentChunkIndex(), 4);

  // The two indices just outside 0 to 5. A jump ignores them, unlike start, which clamps: clamping
  // 6 would have given chunk 5.
  for (int bad : {-1, 6}) {
    controller.jumpToChunk(bad);
    EXPECT_EQ(controller.currentChunkIndex(), 4);
  }
  controller.jumpToChunk(3);
  EXPECT_EQ(controller.currentChunkIndex(), 3);

  // Skips stay inside the chapter (chunks 2 and 3 here).
  controller.jumpToChunk(2);
  // Chunk 2 opens its chapter, so skipping back has nowhere to go and must not enter chunk 1.
  controller.skip(-15);
  EXPECT_EQ(controller.currentChunkIndex(), 2);
  EXPECT_EQ(controller.characterOffset(), 0);
  controller.skip(15); // 105 characters at speed 100: 77 of chunk 2, 28 of chunk 3
  EXPECT_EQ(controller.currentChunkIndex(), 3);
  EXPECT_EQ(controller.characterOffset(), 105 - 77);
  // Stops at the end of chunk 3, offset 77, instead of running into chunk 4, which belongs to the
  // next chapter.
  controller.skip(1000);
  EXPECT_EQ(controller.currentChunkIndex(), 3);
  EXPECT_EQ(controller.characterOffset(), 77);
}

TEST_F(SpeechControllerTest, SeekingToTheChapterEndMovesOnToTheNextChapter) {
  auto& controller = make();
  controller.start(chunksOf(4), {{"One", 0}, {"Two", 2}}, 0, 0, "Book", 0);
  // The end of chapter one leaves no text to speak there, so reading goes on at chunk 2 from its
  // beginning.
  controller.seekToChapterProgress(1.0);
  engine->deliverPending();
  settle();
  EXPECT_EQ(controller.currentChunkIndex(), 2);
  EXPECT_EQ(engine->last().text, "The quick brown fox jumps over the lazy dog.");
  EXPECT_DOUBLE_EQ(controller.progress().chapterProgress(), 0.0);
}

TEST_F(SpeechControllerTest, ProgressTextEstimatesSevenCharactersASecond) {
  auto& controller = make();
  // 840 characters at 7 a second are 120 seconds, shown as 02:00, and offset 420 is half of that.
  controller.start({std::string(840, 'a')}, {}, 0, 0, "Book", 0);
  EXPECT_EQ(controller.progress().chapterProgressText(), "00:00/02:00");
  controller.seekToCharacterOffset(420);
  EXPECT_EQ(controller.progress().chapterProgressText(), "01:00/02:00");
  EXPECT_DOUBLE_EQ(controller.progress().chapterProgress(), 0.5);

  // 30000 / 7 is 4285.7 seconds, cut to 4285, or 1:11:25. At speed 200 the rate doubles to 14 a
  // second, and 2142.8 seconds show as 35:42.
  controller.start(chunksOf(1, std::string(30000, 'b')), {}, 0, 0, "Book", 0);
  EXPECT_EQ(controller.progress().chapterProgressText(), "00:00/01:11:25");
  controller.voices().setSpeed(200);
  EXPECT_EQ(controller.progress().chapterProgressText(), "00:00/35:42");

  struct Case {
    int seconds;
    const char* text;
  };
  // Negative times show as zero, and the hours part appears from 3600 seconds on.
  for (const auto& c : std::vector<Case>{{-4, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}})
    EXPECT_EQ(ReaderSpeechProgress::timeText(c.seconds), c.text);
}

TEST_F(SpeechControllerTest, EnqueueAddsAChapterOrStartsAnIdleController) {
  auto& controller = make();
  controller.enqueue({"Article one."}, "One");
  EXPECT_TRUE(controller.isActive());
  EXPECT_EQ(controller.nowPlayingTitle(), "One");
  // Offset 8 is "one" in "Article one."; the position has to be off zero to show that the second
  // enqueue leaves it alone.
  engine->word(8, 3);
  controller.enqueue({"Article two.", "More."}, "Two");
  EXPECT_EQ(controller.chunks().size(), 3u);
  // The two chunks enqueued together form one chapter, starting at 1.
  EXPECT_EQ(controller.progress().chapterStartIndices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(controller.currentChunkIndex(), 0);
  EXPECT_EQ(controller.characterOffset(), 8);
  EXPECT_EQ(engine->spoken.size(), 1u);
}

TEST_F(SpeechControllerTest, AppendsThatDoNotAddUpAreDropped) {
  auto& controller = make();
  controller.start(chunksOf(20), {{"One", 0}}, 0, 0, "Book", 0);
  // The last argument is the total expected after the append. 20 + 10 is 30, so 31 rejects the
  // whole append, chapters included, and 30 accepts it.
  controller.appendChunks(chunksOf(10), {{"One", 0}, {"Two", 25}}, 31);
  EXPECT_EQ(controller.chunks().size(), 20u);
  controller.appendChunks(chunksOf(10), {{"One", 0}, {"Two", 25}}, 30);
  EXPECT_EQ(controller.chunks().size(), 30u);
  EXPECT_EQ(controller.progress().chapterStartIndices(), (std::vector<int>{0, 25}));
  // Appending must not interrupt or restart the utterance being spoken.
  EXPECT_EQ(engine->spoken.size(), 1u);
}

TEST_F(SpeechControllerTest, SleepTimerStopsAfterItsMinutesOrAtTheChapterEnd) {
  auto& controller = make();
  controller.start(chunksOf(4), {{"One", 0}, {"Two", 2}}, 0, 0, "Book", 0);
  controller.sleepTimer().set(15);
  scheduler->advance(std::chrono::minutes(10));
  // Set at minute 10, this ends at minute 40. The first timer would have ended at minute 15,
  // inside the next 29 minutes, so still being active after them proves that it was replaced.
  controller.sleepTimer().set(30); // starts anew
  scheduler->advance(std::chrono::minutes(29));
  EXPECT_TRUE(controller.isActive());
  scheduler->advance(std::chrono::minutes(1));
  EXPECT_FALSE(controller.isActive());
  EXPECT_EQ(controller.sleepTimer().minutes(), 0);

  // Chunk 1 is the last of chapter one and has two paragraphs, hence two finishes to reach the
  // chapter's end.
  controller.start(chunksOf(4), {{"One", 0}, {"Two", 2}}, 1, 0, "Book", 0);
  controller.sleepTimer().set(ReaderSpeechSleepTimer::atChapterEnd);
  engine->finish();
  engine->finish();
  EXPECT_FALSE(controller.isActive()) << "stops at the end of chapter one";
  EXPECT_EQ(controller.currentChunkIndex(), 1);

  controller.start(chunksOf(4), {{"One", 0}, {"Two", 2}}, 1, 0, "Book", 0);
  controller.sleepTimer().set(ReaderSpeechSleepTimer::atChapterEnd);
  // Zero turns the timer off, so the same two finishes now carry the reading over to chunk 2.
  controller.sleepTimer().set(0);
  engine->finish();
  engine->finish();
  settle();
  EXPECT_TRUE(controller.isActive());
  EXPECT_EQ(controller.currentChunkIndex(), 2);
}

TEST_F(SpeechControllerTest, AStartStopsThePreviousOwnerAndOnlyTheOwnerReleases) {
  auto& nowPlaying = ReaderNowPlayingController::shared();
  auto& window = make();
  // The next make points engine at the new controller's engine, so the first one is kept here for
  // the release check.
  FakeSpeechEngine* windowEngine = engine;
  auto& book = make();
  window.start(chunksOf(2), {}, 0, 0, "Page", 0);
  EXPECT_TRUE(nowPlaying.isOwnedBy(window));
  book.start(chunksOf(2), {}, 0, 0, "Book", 0);
  EXPECT_FALSE(window.isActive());
  EXPECT_TRUE(nowPlaying.isOwnedBy(book));

  // The stopped controller's release a second later keeps the sound output for the new owner.
  scheduler->advance(ReaderSpeechController::Timing::shutdownDelay);
  EXPECT_EQ(windowEngine->releaseCount, 0);
  // Stopping a controller that has already lost ownership must not take it from the new owner.
  window.stop();
  EXPECT_TRUE(nowPlaying.isOwnedBy(book));

  // Commands reach the owner.
  book.handleRemoteCommand(ReaderNowPlayingCommand::of(ReaderNowPlayingCommand::Kind::pause));
  EXPECT_TRUE(book.isPausedByUser());
  ASSERT_TRUE(nowPlaying.lastState());
  EXPECT_FALSE(nowPlaying.lastState()->isPlaying);

  book.stop();
  EXPECT_FALSE(nowPlaying.hasOwner());
  // The release waits for the shutdown delay; with no new owner it now does happen.
  scheduler->advance(ReaderSpeechController::Timing::shutdownDelay);
  EXPECT_EQ(engine->releaseCount, 1);
}

TEST_F(SpeechControllerTest, AFailedStartStopsTheSessionWithAMessage) {
  auto& controller = make();
  std::vector<std::string> messages;
  controller.events().failed.connect([&](const std::string& key) { messages.push_back(key); });
  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  engine->fail(SpeechEngineFailure::noAudioOutput);
  EXPECT_FALSE(controller.isActive());
  EXPECT_EQ(controller.errorKey(), std::optional<std::string>(ReaderSpeechController::noAudioOutputKey));
  EXPECT_EQ(messages, (std::vector<std::string>{ReaderSpeechController::noAudioOutputKey}));
  EXPECT_FALSE(ReaderNowPlayingController::shared().hasOwner());

  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  // A new start clears the previous error, so the second failure is seen as its own.
  EXPECT_EQ(controller.errorKey(), std::nullopt);
  engine->fail(SpeechEngineFailure::engineUnavailable);
  EXPECT_EQ(controller.errorKey(), std::optional<std::string>(ReaderSpeechController::engineUnavailableKey));
}

TEST_F(SpeechControllerTest, InterruptionsResumeOnlyWhatWasReading) {
  auto& controller = make();
  controller.start(chunksOf(2), {}, 0, 0, "Book", 0);
  // The first argument tells the beginning of an interruption, true, from its end, false.
  controller.handleAudioInterruption(true, false);
  EXPECT_FALSE(controller.isSpeaking());
  controller.resume(); // refused while interrupted
  EXPECT_FALSE(controller.isSpeaking());
  controller.handleAudioInterruption(false, true);
  EXPECT_TRUE(controller.isSpeaking());

  // A pause by the user outranks the interruption: its end must not resume what was already silent
  // when it began.
  controller.pause();
  controller.handleAudioInterruption(true, false);
  controller.handleAudioInterruption(false, true);
  EXPECT_FALSE(controller.isSpeaking());
  EXPECT_TRUE(controller.isPausedByUser());
}

TEST_F(SpeechControllerTest, RemoteSeeksScaleToTheChapterAndNeedCharacters) {
  auto& controller = make();
  controller.start({std::string(700, 'a')}, {}, 0, 0, "Book", 0); // 100 s
  // 700 characters last 100 seconds, so second 50 is offset 350, and second 500 is capped at the
  // end, 700.
  controller.handleRemoteCommand(ReaderNowPlayingCommand::seek(50));
  EXPECT_EQ(controller.characterOffset(), 350);
  controller.handleRemoteCommand(ReaderNowPlayingCommand::seek(500));
  EXPECT_EQ(controller.characterOffset(), 700);

  auto& empty = make();
  // An empty chunk has no length to scale the seek by, so the offset must stay 0.
  empty.start({""}, {}, 0, 0, "Empty", 0);
  empty.handleRemoteCommand(ReaderNowPlayingCommand::seek(10));
  EXPECT_EQ(empty.characterOffset(), 0);
}

TEST_F(SpeechControllerTest, StopKeepsThePositionAndTurnsTheSleepTimerOff) {
  auto& controller = make();
  controller.start(chunksOf(3), {}, 1, 10, "Book", 0);
  controller.sleepTimer().set(20);
  controller.stop();
  EXPECT_FALSE(controller.isActive());
  EXPECT_EQ(controller.sleepTimer().minutes(), 0);
  EXPECT_EQ(controller.currentChunkIndex(), 1);
  EXPECT_EQ(controller.characterOffset(), 10);
  // Goes past the 20 minutes that were set, so anything still scheduled would run here.
  scheduler->advance(std::chrono::minutes(30));
  EXPECT_FALSE(controller.isActive());
}
