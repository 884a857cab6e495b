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
  if (!segment) {
    advanceToNextChunk();
    return;
  }
  offset = segment->range.location;
  utteranceStartOffset = segment->range.location;
  utteranceEndOffset = segment->range.end();
  const UtteranceID id = nextUtteranceID();
  currentUtteranceID = id;
  engine->speak({.id = id,
                 .text = std::move(segment->text),
                 .voiceID = resolvedVoice(),
                 .languageIdentifier = languageIdentifier,
                 .wordsPerMinute = SpeechSettings::speechRate(speed)});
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
    refreshNowPlaying(false);
    break;
  case Kind::finished:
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
  const int total = characterCount(lower, upper);
  if (total < 1) return;
  seekToChapterCharacter(static_cast<int>(std::trunc(fraction * total)));
}

void ReaderSpeechController::skip(int seconds) {
  const double delta = seconds * charactersPerSecond * speed / 100.0;
  seekToChapterCharacter(chapterCharacterPosition() + static_cast<int>(std::trunc(delta)));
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
  const auto [lower, upper] = currentChapterRange();
  const int total = characterCount(lower, upper);
  if (total < 1) return 0;
  return std::clamp(static_cast<double>(chapterCharacterPosition()) / total, 0.0, 1.0);
}

int ReaderSpeechController::estimatedSeconds(int characters) const {
  if (characters < 1) return 0;
  const double seconds = characters / charactersPerSecond / (speed / 100.0);
  return std::max(1, static_cast<int>(std::trunc(seconds)));
}

std::string ReaderSpeechController::chapterProgressText() const {
  const auto [lower, upper] = currentChapterRange();
  const int total = characterCount(lower, upper);
  if (total < 1) return "00:00/00:00";
  const int totalSeconds = estimatedSeconds(total);
  return timeText(std::min(estimatedSeconds(chapterCharacterPosition()), totalSeconds)) + "/" + timeText(totalSeconds);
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
