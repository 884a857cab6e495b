// The moving half of the speech controller: utterances, engine events,
// moving on through chunks, navigation and the time arithmetic of progress.
#include "readaloud/controller/ReaderSpeechController.h"

#include "readaloud/text/ReaderSpeechParagraph.h"
#include "readaloud/voices/SpeechSettings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace readaloud {

namespace {

constexpr int secondsPerHour = 3600;
constexpr int secondsPerMinute = 60;

UtteranceID nextUtteranceID() {
  // Unique across controllers, so an id never means two utterances.
  static UtteranceID last = 0;
  return ++last;
}

} // namespace

void ReaderSpeechController::restartSpeech() {
  if (!active || !hasCurrentChunk()) return;
  shutdownTimer.reset();
  refreshNowPlaying(true);
  const std::uint64_t generation = ++speechRequestGeneration;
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

void ReaderSpeechController::pollRestart(std::uint64_t generation, int poll) {
  restartTimer = scheduler->runAfter(restartPollInterval, [this, generation, poll] {
    // Past the last poll the next utterance goes out whatever the engine says.
    if ((!engine->isSpeaking() && !engine->isPaused()) || poll >= restartPollLimit)
      speakCurrent(generation);
    else
      pollRestart(generation, poll + 1);
  });
}

void ReaderSpeechController::speakCurrent(std::uint64_t generation) {
  if (!active || generation != speechRequestGeneration || !hasCurrentChunk()) return;
  restartTimer.reset();
  if (pausedByUser || audioInterrupted) {
    speaking = false;
    refreshNowPlaying(true);
    changed.emit();
    return;
  }
  auto segment = ReaderSpeechParagraph::utteranceSegment(chunkTexts[static_cast<std::size_t>(chunkIndex)], offset);
  // Blank text between paragraphs takes no time of its own.
  if (timeline.hasMeasurements())
    timeline.record(chunkIndex, offset, segment ? segment->range.location : chunkLength(chunkIndex), 0,
                    SpeechSettings::speechRate(speed));
  settleUnheardBefore(segment ? segment->range.location : chunkLength(chunkIndex));
  if (!segment) {
    advanceToNextChunk();
    return;
  }
  offset = segment->range.location;
  utteranceStartOffset = segment->range.location;
  utteranceEndOffset = segment->range.end();
  heardOffset = utteranceStartOffset;
  heardSeconds = 0;
  const UtteranceID id = nextUtteranceID();
  currentUtteranceID = id;
  utteranceWordsPerMinute = SpeechSettings::speechRate(speed);
  engine->speak({.id = id,
                 .text = std::move(segment->text),
                 .voiceID = resolvedVoice(),
                 .languageIdentifier = languageIdentifier,
                 .wordsPerMinute = utteranceWordsPerMinute});
  speaking = true;
  refreshNowPlaying(true);
  changed.emit();
}

void ReaderSpeechController::retireCurrentUtterance() {
  if (!currentUtteranceID) return;
  retiredUtterances.push_back(*currentUtteranceID);
  currentUtteranceID.reset();
  retirementTimer = scheduler->runAfter(retirementDelay, [this] { retiredUtterances.clear(); });
}

void ReaderSpeechController::handleEngineEvent(const SpeechEngineEvent& event) {
  // Events of replaced, cancelled or stale utterances change nothing.
  if (!currentUtteranceID || *currentUtteranceID != event.utterance) return;
  using Kind = SpeechEngineEvent::Kind;
  switch (event.kind) {
  case Kind::started:
    if (pausedByUser) engine->pauseAtNextWord();
    speaking = !pausedByUser;
    refreshNowPlaying(true);
    break;
  case Kind::willSpeakRange:
    offset = std::clamp(utteranceStartOffset + event.range.location, 0, chunkLength(chunkIndex));
    if (event.audioSeconds) recordHeard(offset, *event.audioSeconds);
    refreshNowPlaying(false);
    break;
  case Kind::finished:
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
  changed.emit();
}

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
    changed.emit();
    return;
  }
  const int next = chunkIndex + 1;
  if (stopAtChapterEnd && currentChapterRange().second <= next) {
    stop();
    return;
  }
  if (next >= static_cast<int>(chunkTexts.size())) {
    stop();
    return;
  }
  chunkIndex = next;
  offset = 0;
  if (onChunkChange) onChunkChange(chunkIndex);
  updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  restartSpeech();
  changed.emit();
}

void ReaderSpeechController::finishNavigation(bool followsChunk) {
  if (followsChunk) {
    if (onChunkChange) onChunkChange(chunkIndex);
    updateLanguage(chunkTexts[static_cast<std::size_t>(chunkIndex)]);
  }
  restartSpeech();
  changed.emit();
}

void ReaderSpeechController::moveChapter(int delta) {
  if (!active || chunkTexts.empty() || delta == 0) return;
  const int current = currentChapterIndex();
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

void ReaderSpeechController::seekToCharacterOffset(int characterOffset) {
  if (!hasCurrentChunk()) return;
  offset = std::clamp(characterOffset, 0, chunkLength(chunkIndex));
  finishNavigation(false);
}

void ReaderSpeechController::seekToChapterSeconds(double seconds) {
  const auto [lower, upper] = currentChapterRange();
  if (lower >= upper) return;
  const auto now = pace();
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
  const auto [lower, upper] = currentChapterRange();
  if (lower >= upper) return;
  int remaining = std::clamp(character, 0, characterCount(lower, upper));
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

void ReaderSpeechController::seekToChapterProgress(double fraction) {
  const auto [lower, upper] = currentChapterRange();
  if (characterCount(lower, upper) < 1 || std::isnan(fraction)) return;
  seekToChapterSeconds(std::clamp(fraction, 0.0, 1.0) * chapterSeconds());
}

void ReaderSpeechController::skip(int seconds) { seekToChapterSeconds(chapterElapsedSeconds() + seconds); }

ReaderSpeechTimeline::Pace ReaderSpeechController::pace() const {
  return {SpeechSettings::speechRate(speed), charactersPerSecond * speed / 100.0};
}

void ReaderSpeechController::recordHeard(int upTo, double secondsIntoUtterance) {
  // Word by word, so that a seek into heard text lands on the second it was heard.
  if (upTo <= heardOffset || secondsIntoUtterance < heardSeconds) return;
  timeline.record(chunkIndex, heardOffset, upTo, secondsIntoUtterance - heardSeconds, utteranceWordsPerMinute);
  heardOffset = upTo;
  heardSeconds = secondsIntoUtterance;
}

void ReaderSpeechController::settleUnheardBefore(int upTo) {
  const auto [lower, upper] = currentChapterRange();
  if (chunkIndex < lower || chunkIndex >= upper) return;
  const auto now = pace();
  for (int index = lower; index < chunkIndex; ++index) timeline.settle(index, chunkLength(index), now);
  timeline.settle(chunkIndex, upTo, now);
}

double ReaderSpeechController::chapterSeconds() const {
  const auto [lower, upper] = currentChapterRange();
  return timeline.chunksSeconds(lower, upper, chunkLengths, pace());
}

double ReaderSpeechController::chapterElapsedSeconds() const {
  const auto [lower, upper] = currentChapterRange();
  if (chunkIndex < lower || chunkIndex >= upper) return 0;
  const auto now = pace();
  return timeline.chunksSeconds(lower, chunkIndex, chunkLengths, now) + timeline.offsetSeconds(chunkIndex, offset, now);
}

int ReaderSpeechController::characterCount(int fromChunk, int toChunk) const {
  int total = 0;
  for (int index = std::max(fromChunk, 0); index < std::min(toChunk, static_cast<int>(chunkTexts.size())); ++index)
    total += chunkLength(index);
  return total;
}

int ReaderSpeechController::chapterCharacterPosition() const {
  const auto [lower, upper] = currentChapterRange();
  if (chunkIndex < lower || chunkIndex >= upper) return 0;
  return characterCount(lower, chunkIndex) + offset;
}

double ReaderSpeechController::chapterProgress() const {
  const double total = chapterSeconds();
  if (!(total > 0)) return 0;
  return std::clamp(chapterElapsedSeconds() / total, 0.0, 1.0);
}

std::string ReaderSpeechController::chapterProgressText() const {
  const auto [lower, upper] = currentChapterRange();
  if (characterCount(lower, upper) < 1) return "00:00/00:00";
  // Any text at all takes at least a second.
  const auto shown = [](double seconds) { return seconds > 0 ? std::max(1, static_cast<int>(seconds)) : 0; };
  const int totalSeconds = shown(chapterSeconds());
  return timeText(std::min(shown(chapterElapsedSeconds()), totalSeconds)) + "/" + timeText(totalSeconds);
}

std::string ReaderSpeechController::timeText(int seconds) {
  const int s = std::max(seconds, 0);
  const int hours = s / secondsPerHour;
  const int minutes = (s % secondsPerHour) / secondsPerMinute;
  const int rest = s % secondsPerMinute;
  if (s >= secondsPerHour) return fmt::format("{:02d}:{:02d}:{:02d}", hours, minutes, rest);
  return fmt::format("{:02d}:{:02d}", minutes, rest);
}

} // namespace readaloud
