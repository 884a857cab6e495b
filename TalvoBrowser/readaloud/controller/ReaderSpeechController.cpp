/*
 * Reads a list of text chunks aloud, one utterance at a time, and tracks the place both in the
 * text and in heard seconds. Starting or seeking sets chunkIndex and offset and calls
 * restartSpeech(), which waits for the engine to fall silent before speakCurrent() sends the next
 * piece. The engine's finished event leads back to speakCurrent(), and advanceToNextChunk() moves
 * on when a chunk is used up. Late work is dropped by two checks: speechRequestGeneration for
 * delayed restarts and currentUtteranceID for engine events.
 */
#include "readaloud/controller/ReaderSpeechController.h"

#include "foundation/Utf16.h"
#include "language/AppLanguage.h"
#include "readaloud/engine/EspeakSpeechEngine.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"
#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/voices/SpeechSettings.h"
#include "reader/text/Unicode.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

namespace {

reader::ReaderNavigationChapter chapterAt(int chunkIndex, const std::string& title) {
  return reader::ReaderNavigationChapter{title, chunkIndex};
}

UtteranceID nextUtteranceID() {
  // Unique across controllers, so an id never means two utterances.
  static UtteranceID last = 0;
  return ++last;
}

} // namespace

ReaderSpeechController::ReaderSpeechController()
    : ReaderSpeechController({std::make_unique<EspeakSpeechEngine>(), mainLoopSpeechScheduler()}) {}

ReaderSpeechController::ReaderSpeechController(ReaderSpeechControllerDependencies dependencies)
    : engine(std::move(dependencies.engine)), scheduler(std::move(dependencies.scheduler)),
      voices_(std::make_unique<ReaderSpeechVoiceSettings>(*engine, events_.changed)),
      sleepTimer_(std::make_unique<ReaderSpeechSleepTimer>(*scheduler, events_.changed)),
      progress_({active, chunkIndex, offset, chunkLengths, chapterStarts, timeline, *voices_}) {
  // A newly chosen voice is heard at once, from the current offset, and not only with the next
  // utterance.
  partConnections += voices_->chosen.connect([this] {
    if (active) restartSpeech();
  });
  partConnections += sleepTimer_->ranOut.connect([this] { stop(); });
  engine->setEventHandler([this](const SpeechEngineEvent& event) { handleEngineEvent(event); });
}

// The timer callbacks hold this, so they go first. Releasing the shared now-playing controller
// keeps it from holding on to an owner that is gone.
ReaderSpeechController::~ReaderSpeechController() {
  restartTimer.reset();
  shutdownTimer.reset();
  retirementTimer.reset();
  sleepTimer_->clear();
  ReaderNowPlayingController::shared().release(*this);
}

// Measurements are stored by chunk index and would be wrong for new text, so the timeline is
// cleared. chunkLengths runs parallel to chunkTexts and counts UTF-16 units, in which a character
// outside the basic plane counts as 2.
void ReaderSpeechController::setChunks(reader::ReaderChunkList texts) {
  chunkTexts = std::move(texts);
  timeline.clear();
  chunkLengths.clear();
  chunkLengths.reserve(chunkTexts.size());
  for (const auto& text : chunkTexts) chunkLengths.push_back(static_cast<int>(foundation::utf16Length(text)));
}

// Existing chunks keep their indexes, so the timeline and the current place stay valid.
void ReaderSpeechController::appendChunkTexts(const reader::ReaderChunkList& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunkLengths.push_back(static_cast<int>(foundation::utf16Length(texts[i])));
    chunkTexts.pushFrom(texts, i);
  }
}

// Titles are kept by the index of a chapter's first chunk. Chapters outside the text are left out,
// and of two that begin at the same chunk the later title wins. The range is checked before the
// index is narrowed to int.
void ReaderSpeechController::rebuildChapterTitles(const std::vector<reader::ReaderNavigationChapter>& chapters) {
  chapterTitles.clear();
  const auto count = static_cast<std::int64_t>(chunkTexts.size());
  for (const auto& chapter : chapters) {
    if (chapter.chunkIndex >= 0 && chapter.chunkIndex < count)
      chapterTitles[static_cast<int>(chapter.chunkIndex)] = chapter.title;
  }
}

// Replaces whatever was being read; an empty list leaves the present session as it is. Start
// values are pulled into range: chunk 9 of 5 begins at index 4. Chunks must be set before the
// clamps, and chapter starts, chunk and offset before the chapter position is asked for.
void ReaderSpeechController::start(reader::ReaderChunkList chunks,
                                   const std::vector<reader::ReaderNavigationChapter>& chapters, int startChunk,
                                   int startOffset, const std::string& sessionTitle, int cover) {
  if (chunks.empty()) return;
  shutdownTimer.reset();
  setChunks(std::move(chunks));
  const std::string_view trimmed = reader::text::trimWhitespace(sessionTitle);
  title = trimmed.empty() ? AppLanguage::localized("reader.readAloud") : std::string(trimmed);
  coverIndex = std::max(cover, 0);
  rebuildChapterTitles(chapters);
  chapterStarts = ReaderSpeechProgress::chapterStartsFrom(chapters, static_cast<int>(chunkTexts.size()));
  chunkIndex = std::clamp(startChunk, 0, static_cast<int>(chunkTexts.size()) - 1);
  offset = std::clamp(startOffset, 0, chunkLength(chunkIndex));
  startedPastChapterStart = progress_.chapterCharacterPosition() > 0;
  active = true;
  pausedByUser = false;
  audioInterrupted = false;
  resumesAfterInterruption = false;
  sleepTimer_->forgetChapterEnd();
  error.reset();
  // A previous owner that still reads stops here.
  ReaderNowPlayingController::shared().claim(*this);
  // The language follows the first chunk read, and must be known before speakCurrent() asks for a
  // voice.
  voices_->updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  restartSpeech();
  events_.changed.emit();
}

// During a session the article is added as a new chapter and the current speech goes on
// undisturbed: after 12 chunks it begins at index 12. Otherwise it starts a session of its own.
void ReaderSpeechController::enqueue(std::vector<std::string> chunks, const std::string& articleTitle) {
  if (chunks.empty()) return;
  if (active && !chunkTexts.empty()) {
    const int first = static_cast<int>(chunkTexts.size());
    appendChunkTexts(chunks);
    // Keeps a start already on the list from being entered twice.
    if (chapterStarts.empty() || chapterStarts.back() != first) chapterStarts.push_back(first);
    chapterTitles[first] = articleTitle;
    refreshNowPlaying(true);
    events_.changed.emit();
    return;
  }
  start(std::move(chunks), {chapterAt(0, articleTitle)}, 0, 0, articleTitle, 0);
}

// Takes further chunks together with the full, updated chapter list. The expected count guards
// against text that arrives twice or for another state: with 10 chunks held and 5 new ones, only
// 15 is accepted.
void ReaderSpeechController::appendChunks(reader::ReaderChunkList newChunks,
                                          const std::vector<reader::ReaderNavigationChapter>& chapters,
                                          int expectedCount) {
  if (!active) return;
  if (static_cast<int>(chunkTexts.size() + newChunks.size()) != expectedCount) return;
  appendChunkTexts(newChunks);
  chapterStarts = ReaderSpeechProgress::chapterStartsFrom(chapters, expectedCount);
  rebuildChapterTitles(chapters);
  refreshNowPlaying(true);
  events_.changed.emit();
}

// The new generation and the retired utterance come before the engine is stopped, so neither a
// waiting restart nor the engine's cancelled event can act on the ended session. Chunks and
// position are kept.
void ReaderSpeechController::stop() {
  ++speechRequestGeneration;
  restartTimer.reset();
  shutdownTimer.reset();
  retireCurrentUtterance();
  engine->stopSpeaking();
  sleepTimer_->clear();
  active = false;
  speaking = false;
  pausedByUser = false;
  audioInterrupted = false;
  resumesAfterInterruption = false;
  ReaderNowPlayingController::shared().release(*this);
  scheduleShutdown();
  events_.changed.emit();
}

// The sound output stays open for a while, so that a new start soon after does not have to open it
// again. A session begun in the meantime makes the callback do nothing.
void ReaderSpeechController::scheduleShutdown() {
  shutdownTimer = scheduler->runAfter(Timing::shutdownDelay, [this] {
    if (active) return;
    retiredUtterances.clear();
    // Another controller reading now keeps the sound output.
    if (!ReaderNowPlayingController::shared().hasOwner()) engine->releaseAudioOutput();
  });
}

// The utterance stays current, so resume() can carry on in the middle of it. Clearing
// resumesAfterInterruption means that a pause during an interruption also holds after it.
void ReaderSpeechController::pause() {
  if (!active) return;
  resumesAfterInterruption = false;
  pausedByUser = true;
  if (engine->isSpeaking()) engine->pauseAtNextWord();
  speaking = false;
  refreshNowPlaying(true);
  events_.changed.emit();
}

// Continues the held utterance if the engine can. Otherwise, as after a seek while paused, it
// speaks afresh from offset. During an interruption it does nothing.
void ReaderSpeechController::resume() {
  if (!active || audioInterrupted || speaking) return;
  pausedByUser = false;
  if (currentUtteranceID && engine->continueSpeaking()) {
    speaking = true;
    refreshNowPlaying(true);
  } else {
    restartSpeech();
    refreshNowPlaying(true);
  }
  events_.changed.emit();
}

void ReaderSpeechController::togglePause() {
  // Asks for the wish to pause and not for speaking, which is also false during the short gap of a
  // restart.
  if (pausedByUser)
    resume();
  else
    pause();
}

ReaderNowPlayingState ReaderSpeechController::nowPlayingState() const {
  ReaderNowPlayingState state;
  state.title = title;
  // The chapter's first chunk is the key to its title. Without one a number is shown, counted from
  // 1, so index 2 reads as chapter 3.
  const int chapterIndex = progress_.currentChapterIndex();
  const int chapterStart = chapterStarts.empty() ? 0 : chapterStarts[static_cast<std::size_t>(chapterIndex)];
  if (auto found = chapterTitles.find(chapterStart); found != chapterTitles.end())
    state.chapter = found->second;
  else
    state.chapter = AppLanguage::localized("reader.chapterNumber", chapterIndex + 1);
  state.coverIndex = coverIndex;
  state.chapterIndex = chapterIndex;
  state.chapterCount = static_cast<int>(chapterStarts.size());
  // Times are heard seconds at the chosen speed, so they run at rate 1. Text
  // skipped at the start is timed at the engine's pace once that is known; its
  // guess until then would jump, so the desktop gets no length or position.
  if (!startedPastChapterStart || timeline.paceKnown()) {
    state.duration = progress_.chapterSeconds();
    // Position and length are worked out separately, so the cap keeps the position from running
    // past the end.
    state.elapsed = std::min(progress_.chapterElapsedSeconds(), state.duration);
  }
  state.rate = 1;
  state.isPlaying = speaking;
  state.isPrivate = privateSession;
  return state;
}

void ReaderSpeechController::handleRemoteCommand(const ReaderNowPlayingCommand& command) {
  if (!active) return;
  using Kind = ReaderNowPlayingCommand::Kind;
  switch (command.kind) {
  case Kind::skip: skip(command.skipSeconds); break;
  case Kind::seek:
    // Infinite or NaN targets are dropped. A target past the end is capped, so 500 in a chapter of
    // 300 seconds becomes 300.
    if (std::isfinite(command.seekSeconds))
      seekToChapterSeconds(std::min(command.seekSeconds, progress_.chapterSeconds()));
    break;
  case Kind::play: resume(); break;
  case Kind::pause: pause(); break;
  case Kind::toggle: togglePause(); break;
  case Kind::stop: stop(); break;
  case Kind::previousChapter: moveChapter(-1); break;
  case Kind::nextChapter: moveChapter(1); break;
  }
}

// Handles the start and the end of an interruption once each; a repeated notice is ignored. Speech
// comes back only if the user had not paused before and the caller allows it.
void ReaderSpeechController::handleAudioInterruption(bool began, bool shouldResume) {
  if (!active) return;
  if (began) {
    if (audioInterrupted) return;
    // pause() sets pausedByUser and clears resumesAfterInterruption, so the old value is read
    // before the call and the new one is written after it.
    const bool wasPausedByUser = pausedByUser;
    pause();
    audioInterrupted = true;
    resumesAfterInterruption = !wasPausedByUser;
  } else {
    if (!audioInterrupted) return;
    // Must be cleared before resume(), which refuses to run while it is set.
    audioInterrupted = false;
    const bool resumes = std::exchange(resumesAfterInterruption, false);
    if (resumes && shouldResume) resume();
  }
  events_.changed.emit();
}

void ReaderSpeechController::refreshNowPlaying(bool force) {
  if (active) ReaderNowPlayingController::shared().update(*this, force);
}

// The session is ended before the error is set, so listeners to failed find it inactive. The
// second changed signal lets them see the error, which stop() had not yet set.
void ReaderSpeechController::failSession(SpeechEngineFailure failure) {
  const char* key = failure == SpeechEngineFailure::noAudioOutput ? noAudioOutputKey : engineUnavailableKey;
  stop();
  error = key;
  events_.changed.emit();
  events_.failed.emit(key);
}

// MARK: Utterances, engine events and navigation
void ReaderSpeechController::restartSpeech() {
  // Silences what is being said and speaks again from chunkIndex and offset. An idle engine gets
  // the text at once; a busy one is stopped and then polled, because it may take a while to fall
  // silent.
  if (!active || !hasCurrentChunk()) return;
  shutdownTimer.reset();
  refreshNowPlaying(true);
  // Makes the delayed restarts requested before this one worthless.
  const std::uint64_t generation = ++speechRequestGeneration;
  // A waiting restart means the engine has already been told to stop, so quick repeated seeks send
  // that request once.
  const bool restartWasPending = restartTimer != nullptr;
  restartTimer.reset();
  if (!currentUtteranceID && !engine->isSpeaking() && !engine->isPaused()) {
    retireCurrentUtterance();
    speakCurrent(generation);
    return;
  }
  retireCurrentUtterance();
  if (!restartWasPending) engine->stopSpeaking();
  speaking = false;
  refreshNowPlaying(true);
  pollRestart(generation, 1);
}

// Checks again and again until the engine is neither speaking nor paused. With a limit of 10, the
// tenth check speaks in either case, so a stuck engine state cannot block reading for good.
void ReaderSpeechController::pollRestart(std::uint64_t generation, int poll) {
  restartTimer = scheduler->runAfter(Timing::restartPollInterval, [this, generation, poll] {
    // Past the last poll the next utterance goes out whatever the engine says.
    if ((!engine->isSpeaking() && !engine->isPaused()) || poll >= Timing::restartPollLimit)
      speakCurrent(generation);
    else
      pollRestart(generation, poll + 1);
  });
}

void ReaderSpeechController::speakCurrent(std::uint64_t generation) {
  // The session may have ended, or a newer restart may have been asked for, since this call was
  // scheduled.
  if (!active || generation != speechRequestGeneration || !hasCurrentChunk()) return;
  restartTimer.reset();
  // The place is kept but nothing is sent. resume() finds no current utterance and comes back
  // through restartSpeech().
  if (pausedByUser || audioInterrupted) {
    speaking = false;
    refreshNowPlaying(true);
    events_.changed.emit();
    return;
  }
  // Finds the next piece with words from offset on, or nothing if the rest is blank. With offset
  // 100 and words from 103, the three units between are recorded as taking 0 seconds.
  auto segment = ReaderSpeechParagraph::utteranceSegment(chunkTexts[static_cast<std::size_t>(chunkIndex)], offset);
  // Blank text between paragraphs takes no time of its own.
  if (timeline.hasMeasurements())
    timeline.record(chunkIndex, offset, segment ? segment->range.location : chunkLength(chunkIndex), 0,
                    SpeechSettings::speechRate(voices_->speedValue()));
  // Covers text that a seek or a late start jumped over, before new heard time is added after it.
  settleUnheardBefore(segment ? segment->range.location : chunkLength(chunkIndex));
  if (!segment) {
    advanceToNextChunk();
    return;
  }
  offset = segment->range.location;
  // Engine ranges count from the start of the utterance, so this start turns them back into places
  // in the chunk. The heard values begin again from it too.
  utteranceStartOffset = segment->range.location;
  utteranceEndOffset = segment->range.end();
  heardOffset = utteranceStartOffset;
  heardSeconds = 0;
  const UtteranceID id = nextUtteranceID();
  // Set before speak(), since handleEngineEvent() drops events whose id is not the current one.
  currentUtteranceID = id;
  // Kept for this utterance, so its seconds are recorded with the speed it was spoken at even if
  // the setting changes meanwhile.
  utteranceWordsPerMinute = SpeechSettings::speechRate(voices_->speedValue());
  engine->speak({.id = id,
                 .text = std::move(segment->text),
                 .voiceID = voices_->resolvedVoice(),
                 .languageIdentifier = voices_->currentLanguageIdentifier(),
                 .wordsPerMinute = utteranceWordsPerMinute});
  speaking = true;
  refreshNowPlaying(true);
  events_.changed.emit();
}

// Clearing the current id is what makes later events of this utterance be ignored.
void ReaderSpeechController::retireCurrentUtterance() {
  if (!currentUtteranceID) return;
  retiredUtterances.push_back(*currentUtteranceID);
  currentUtteranceID.reset();
  retirementTimer = scheduler->runAfter(Timing::retirementDelay, [this] { retiredUtterances.clear(); });
}

void ReaderSpeechController::handleEngineEvent(const SpeechEngineEvent& event) {
  // Events of replaced, cancelled or stale utterances change nothing.
  if (!currentUtteranceID || *currentUtteranceID != event.utterance) return;
  using Kind = SpeechEngineEvent::Kind;
  switch (event.kind) {
  case Kind::started:
    // A pause given before the engine began found nothing to pause, so it is asked for again here.
    if (pausedByUser) engine->pauseAtNextWord();
    speaking = !pausedByUser;
    refreshNowPlaying(true);
    break;
  case Kind::willSpeakRange:
    // An utterance that began at 200 and reports a word at 15 puts the reading at 215. The clamp
    // keeps a range beyond the text inside the chunk.
    offset = std::clamp(utteranceStartOffset + event.range.location, 0, chunkLength(chunkIndex));
    if (event.audioSeconds) recordHeard(offset, *event.audioSeconds);
    refreshNowPlaying(false);
    break;
  case Kind::finished:
    // Word events only reach the start of the last word; this adds the time from there to the end.
    if (event.audioSeconds) recordHeard(utteranceEndOffset, *event.audioSeconds);
    currentUtteranceID.reset();
    finishCurrentUtterance();
    break;
  case Kind::cancelled:
    currentUtteranceID.reset();
    speaking = false;
    refreshNowPlaying(true);
    break;
  case Kind::failed:
    currentUtteranceID.reset();
    // failSession() has sent changed itself, so the return skips the signal below.
    failSession(event.failure.value_or(SpeechEngineFailure::engineUnavailable));
    return;
  }
  events_.changed.emit();
}

void ReaderSpeechController::finishCurrentUtterance() {
  // If playing, the next piece of the same chunk follows under the same generation, as nothing has
  // to be stopped. If paused, the end offset is where resume() will start.
  offset = utteranceEndOffset;
  currentUtteranceID.reset();
  if (!pausedByUser)
    speakCurrent(speechRequestGeneration);
  else
    speaking = false;
}

void ReaderSpeechController::advanceToNextChunk() {
  if (pausedByUser) {
    speaking = false;
    events_.changed.emit();
    return;
  }
  // Chunks with nothing to say (a chapter of pictures) are passed over at once, to the next with words.
  int next = chunkIndex + 1;
  while (next < static_cast<int>(chunkTexts.size()) &&
         !ReaderSpeechParagraph::utteranceSegment(chunkTexts[static_cast<std::size_t>(next)], 0))
    ++next;
  // The range's second value is one past the chapter's last chunk. For chunks 3 to 7 it is 8, so
  // reading stops when next reaches 8, also when silent chunks were passed over on the way.
  if (sleepTimer_->stopsAtChapterEnd() && progress_.currentChapterRange().second <= next) {
    stop();
    return;
  }
  if (next >= static_cast<int>(chunkTexts.size())) {
    stop();
    return;
  }
  chunkIndex = next;
  offset = 0;
  events_.chunkMoved.emit(chunkIndex);
  voices_->updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  restartSpeech();
  events_.changed.emit();
}

// Common end of the seeks and jumps. Without followsChunk, chunkMoved is not sent and the language
// stays, which suits a move inside the same chunk.
void ReaderSpeechController::finishNavigation(bool followsChunk) {
  if (followsChunk) {
    events_.chunkMoved.emit(chunkIndex);
    voices_->updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  }
  restartSpeech();
  events_.changed.emit();
}

// Goes to the start of a neighbouring chapter. At the first or last one the clamp gives the
// current chapter again and nothing happens, so speech is not interrupted.
void ReaderSpeechController::moveChapter(int delta) {
  if (!active || chunkTexts.empty() || delta == 0) return;
  const int current = progress_.currentChapterIndex();
  const int target = std::clamp(current + delta, 0, static_cast<int>(chapterStarts.size()) - 1);
  if (target == current) return;
  chunkIndex = chapterStarts[static_cast<std::size_t>(target)];
  offset = 0;
  finishNavigation(true);
}

// An index outside the text is ignored, not clamped.
void ReaderSpeechController::jumpToChunk(int index) {
  if (!active || index < 0 || index >= static_cast<int>(chunkTexts.size())) return;
  chunkIndex = index;
  offset = 0;
  finishNavigation(true);
}

// Counts in UTF-16 units from the start of the current chunk, not of the chapter.
void ReaderSpeechController::seekToCharacterOffset(int characterOffset) {
  if (!hasCurrentChunk()) return;
  offset = std::clamp(characterOffset, 0, chunkLength(chunkIndex));
  finishNavigation(false);
}

// Walks through the chapter and takes off each chunk's seconds until the rest fits. With chunks of
// 40, 30 and 50 seconds, 85 leaves 45, then 15, and lands 15 seconds into the third. Negative
// values and NaN count as 0, and the last chunk takes whatever is left.
void ReaderSpeechController::seekToChapterSeconds(double seconds) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (lower >= upper) return;
  const auto now = progress_.pace();
  double left = seconds > 0 ? seconds : 0;
  int target = lower;
  for (int index = lower; index < upper; ++index) {
    target = index;
    const double length = timeline.chunksSeconds(index, index + 1, chunkLengths, now);
    if (left <= length || index + 1 == upper) break;
    left -= length;
  }
  chunkIndex = target;
  offset = timeline.offsetAt(target, chunkLength(target), left, now);
  finishNavigation(true);
}

// The same walk with characters: in chunks of 100 and 200, character 150 is offset 50 of the
// second. A count equal to a chunk's length stays at its end.
void ReaderSpeechController::seekToChapterCharacter(int character) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (lower >= upper) return;
  int remaining = std::clamp(character, 0, progress_.characterCount(lower, upper));
  int target = lower;
  for (int index = lower; index < upper; ++index) {
    target = index;
    if (chunkLength(index) >= remaining) break;
    remaining -= chunkLength(index);
  }
  chunkIndex = target;
  offset = std::min(remaining, chunkLength(target));
  finishNavigation(true);
}

// Turns a share of the chapter into seconds: 0.25 of 400 seconds is 100. A chapter without text or
// a NaN share is ignored.
void ReaderSpeechController::seekToChapterProgress(double fraction) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (progress_.characterCount(lower, upper) < 1 || std::isnan(fraction)) return;
  seekToChapterSeconds(std::clamp(fraction, 0.0, 1.0) * progress_.chapterSeconds());
}

// Stays within the current chapter: going back past its start lands on 0 seconds, and going too
// far forward ends in its last chunk.
void ReaderSpeechController::skip(int seconds) { seekToChapterSeconds(progress_.chapterElapsedSeconds() + seconds); }

// Records the stretch since the last report. If 10 was reached at 2.0 seconds and 16 at 2.5, the
// units from 10 to 16 get 0.5 seconds. Reports that go back in text or time are skipped, which
// also keeps a stretch from being counted twice.
void ReaderSpeechController::recordHeard(int upTo, double secondsIntoUtterance) {
  // Word by word, so that a seek into heard text lands on the second it was heard.
  if (upTo <= heardOffset || secondsIntoUtterance < heardSeconds) return;
  // Read before record(), which may be what makes the pace known.
  const bool knewPace = timeline.paceKnown();
  timeline.record(chunkIndex, heardOffset, upTo, secondsIntoUtterance - heardSeconds, utteranceWordsPerMinute);
  heardOffset = upTo;
  heardSeconds = secondsIntoUtterance;
  // The desktop learns the length and position as soon as there is one.
  if (!knewPace && timeline.paceKnown()) refreshNowPlaying(true);
}

// Passes the chapter's earlier chunks in full, and the current one up to upTo, to the timeline.
// The pace is read once before the loop, so each stretch is settled with the same value.
void ReaderSpeechController::settleUnheardBefore(int upTo) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (chunkIndex < lower || chunkIndex >= upper) return;
  const auto now = progress_.pace();
  for (int index = lower; index < chunkIndex; ++index) timeline.settle(index, chunkLength(index), now);
  timeline.settle(chunkIndex, upTo, now);
}

} // namespace readaloud
