// The moving half of the speech controller: utterances, engine events,
// moving on through chunks and navigation.
#include "readaloud/controller/ReaderSpeechController.h"

#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/voices/SpeechSettings.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

namespace {

UtteranceID nextUtteranceID() {
  // Unique across controllers, so an id never means two utterances.
  static UtteranceID last = 0;
  // Pre-increment makes the first id 1. The counter has no lock and relies on every controller
  // running on the main thread.
  return ++last;
}

} // namespace

// Replaces whatever is being said with speech from chunkIndex and offset, so callers set the
// position first. With the engine idle it speaks at once; otherwise it stops the engine and polls
// until it falls silent.
void ReaderSpeechController::restartSpeech() {
  if (!active || !hasCurrentChunk()) return;
  shutdownTimer.reset();
  refreshNowPlaying(true);
  // Each restart takes a new number, so a speakCurrent call still carrying an older one returns
  // without speaking.
  const std::uint64_t generation = ++speechRequestGeneration;
  // Read before the reset below: a pending poll means an earlier restart has already told the
  // engine to stop, so quick successive seeks send only one stop.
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

// The first poll comes after 25 ms and the twentieth after about 500 ms, which bounds the wait for
// an engine that never reports silence.
void ReaderSpeechController::pollRestart(std::uint64_t generation, int poll) {
  restartTimer = scheduler->runAfter(Timing::restartPollInterval, [this, generation, poll] {
    // Past the last poll the next utterance goes out whatever the engine says.
    if ((!engine->isSpeaking() && !engine->isPaused()) || poll >= Timing::restartPollLimit)
      speakCurrent(generation);
    else
      pollRestart(generation, poll + 1);
  });
}

// Speaks the next paragraph from offset on. When no text to speak is left in the chunk it moves to
// the next one, which may lead straight back here through restartSpeech.
void ReaderSpeechController::speakCurrent(std::uint64_t generation) {
  if (!active || generation != speechRequestGeneration || !hasCurrentChunk()) return;
  restartTimer.reset();
  // While paused or interrupted nothing is sent to the engine; chunkIndex and offset keep the
  // place.
  if (pausedByUser || audioInterrupted) {
    speaking = false;
    refreshNowPlaying(true);
    events_.changed.emit();
    return;
  }
  auto segment = ReaderSpeechParagraph::utteranceSegment(chunkTexts[static_cast<std::size_t>(chunkIndex)], offset);
  // Blank text between paragraphs takes no time of its own.
  if (timeline.hasMeasurements())
    timeline.record(chunkIndex, offset, segment ? segment->range.location : chunkLength(chunkIndex), 0,
                    SpeechSettings::speechRate(voices_->speedValue()));
  settleUnheardBefore(segment ? segment->range.location : chunkLength(chunkIndex));
  if (!segment) {
    advanceToNextChunk();
    return;
  }
  offset = segment->range.location;
  utteranceStartOffset = segment->range.location;
  utteranceEndOffset = segment->range.end();
  // The engine counts audio seconds from the start of each utterance, so both marks start afresh
  // with it.
  heardOffset = utteranceStartOffset;
  heardSeconds = 0;
  const UtteranceID id = nextUtteranceID();
  // Set before speak(), because handleEngineEvent drops every event whose id is not the current
  // one.
  currentUtteranceID = id;
  // Kept for the utterance's whole life: recordHeard must measure it at the rate it was spoken
  // with, even if the speed setting changes meanwhile.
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

void ReaderSpeechController::retireCurrentUtterance() {
  if (!currentUtteranceID) return;
  retiredUtterances.push_back(*currentUtteranceID);
  currentUtteranceID.reset();
  // Each retirement replaces the timer, so the whole list is cleared one delay after the latest
  // one.
  retirementTimer = scheduler->runAfter(Timing::retirementDelay, [this] { retiredUtterances.clear(); });
}

void ReaderSpeechController::handleEngineEvent(const SpeechEngineEvent& event) {
  // Events of replaced, cancelled or stale utterances change nothing.
  if (!currentUtteranceID || *currentUtteranceID != event.utterance) return;
  using Kind = SpeechEngineEvent::Kind;
  switch (event.kind) {
  case Kind::started:
    // A pause can arrive before the audio starts; it is passed on now, and speaking stays false.
    if (pausedByUser) engine->pauseAtNextWord();
    speaking = !pausedByUser;
    refreshNowPlaying(true);
    break;
  case Kind::willSpeakRange:
    // The event counts from the utterance's start: an utterance starting at 120 with a word at 15
    // gives offset 135.
    offset = std::clamp(utteranceStartOffset + event.range.location, 0, chunkLength(chunkIndex));
    if (event.audioSeconds) recordHeard(offset, *event.audioSeconds);
    refreshNowPlaying(false);
    break;
  case Kind::finished:
    // Word events record only up to a word's start, so the last word's time is added here.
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
    failSession(event.failure.value_or(SpeechEngineFailure::engineUnavailable));
    return;
  }
  events_.changed.emit();
}

// Carries reading from paragraph to paragraph without a stop or poll. The offset moves even when
// paused, so the finished paragraph is not read again.
void ReaderSpeechController::finishCurrentUtterance() {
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
  const int next = chunkIndex + 1;
  // The range's end is exclusive: in a chapter of chunks 3 to 6 it is 7, so reading stops when
  // next becomes 7.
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
  // Must precede restartSpeech, since speakCurrent takes the voice and language from voices_.
  voices_->updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  restartSpeech();
  events_.changed.emit();
}

void ReaderSpeechController::finishNavigation(bool followsChunk) {
  if (followsChunk) {
    events_.chunkMoved.emit(chunkIndex);
    voices_->updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  }
  restartSpeech();
  events_.changed.emit();
}

void ReaderSpeechController::moveChapter(int delta) {
  if (!active || chunkTexts.empty() || delta == 0) return;
  const int current = progress_.currentChapterIndex();
  // chapterStarts must never be empty, or the upper bound would be -1. Moving back from the first
  // chapter yields the same index and does nothing.
  const int target = std::clamp(current + delta, 0, static_cast<int>(chapterStarts.size()) - 1);
  if (target == current) return;
  chunkIndex = chapterStarts[static_cast<std::size_t>(target)];
  offset = 0;
  finishNavigation(true);
}

void ReaderSpeechController::jumpToChunk(int index) {
  if (!active || index < 0 || index >= static_cast<int>(chunkTexts.size())) return;
  chunkIndex = index;
  offset = 0;
  finishNavigation(true);
}

// Works without an active session too: the position moves, and restartSpeech returns without
// speaking.
void ReaderSpeechController::seekToCharacterOffset(int characterOffset) {
  if (!hasCurrentChunk()) return;
  offset = std::clamp(characterOffset, 0, chunkLength(chunkIndex));
  finishNavigation(false);
}

// Walks the chapter's chunks, subtracting their durations. With chunks of 10, 20 and 15 seconds,
// 25 leaves 15 after the first and lands 15 seconds into the second.
void ReaderSpeechController::seekToChapterSeconds(double seconds) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (lower >= upper) return;
  const auto now = progress_.pace();
  // Negative values and NaN both fail the comparison and become the chapter's start.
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

void ReaderSpeechController::seekToChapterCharacter(int character) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (lower >= upper) return;
  int remaining = std::clamp(character, 0, progress_.characterCount(lower, upper));
  int target = lower;
  for (int index = lower; index < upper; ++index) {
    target = index;
    // With lengths 100 and 50, character 120 becomes offset 20 in the second chunk, while 100
    // stays at the end of the first.
    if (chunkLength(index) >= remaining) break;
    remaining -= chunkLength(index);
  }
  chunkIndex = target;
  offset = std::min(remaining, chunkLength(target));
  finishNavigation(true);
}

void ReaderSpeechController::seekToChapterProgress(double fraction) {
  const auto [lower, upper] = progress_.currentChapterRange();
  // NaN is refused here because clamp would let it through.
  if (progress_.characterCount(lower, upper) < 1 || std::isnan(fraction)) return;
  seekToChapterSeconds(std::clamp(fraction, 0.0, 1.0) * progress_.chapterSeconds());
}

// Stays within the chapter: 8 seconds in, skipping by -15 gives -7, which becomes the start.
void ReaderSpeechController::skip(int seconds) { seekToChapterSeconds(progress_.chapterElapsedSeconds() + seconds); }

// Records only the stretch since the last call: from offset 120 at 2.0 seconds to 126 at 2.4, six
// units get 0.4 seconds. Repeated or backward reports are ignored.
void ReaderSpeechController::recordHeard(int upTo, double secondsIntoUtterance) {
  // Word by word, so that a seek into heard text lands on the second it was heard.
  if (upTo <= heardOffset || secondsIntoUtterance < heardSeconds) return;
  const bool knewPace = timeline.paceKnown();
  timeline.record(chunkIndex, heardOffset, upTo, secondsIntoUtterance - heardSeconds, utteranceWordsPerMinute);
  heardOffset = upTo;
  heardSeconds = secondsIntoUtterance;
  // The desktop learns the length and position as soon as there is one.
  if (!knewPace && timeline.paceKnown()) refreshNowPlaying(true);
}

void ReaderSpeechController::settleUnheardBefore(int upTo) {
  const auto [lower, upper] = progress_.currentChapterRange();
  if (chunkIndex < lower || chunkIndex >= upper) return;
  const auto now = progress_.pace();
  // Earlier chunks of the chapter are settled in full, the current one only up to upTo.
  for (int index = lower; index < chunkIndex; ++index) timeline.settle(index, chunkLength(index), now);
  timeline.settle(chunkIndex, upTo, now);
}

} // namespace readaloud
