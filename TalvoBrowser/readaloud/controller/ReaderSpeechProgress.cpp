/*
 * Places the reading position within its chapter and turns it into seconds, characters, a fraction
 * and a text. currentChapterRange picks the chunks of the chapter, the timeline times them at
 * pace(), and the fraction and the text are built from the resulting elapsed and total seconds.
 * The member queries cache nothing: they read the session's values through the references in
 * source, so the session must outlive this object.
 */
#include "readaloud/controller/ReaderSpeechProgress.h"

#include "readaloud/controller/ReaderSpeechVoiceSettings.h"
#include "readaloud/voices/SpeechSettings.h"

#include <fmt/format.h>

#include <algorithm>

namespace readaloud {
namespace {

constexpr int secondsPerHour = 3600;
constexpr int secondsPerMinute = 60;

} // namespace

// Starts are sorted and chapters that begin in the same chunk become one, so an index into the
// result need not be an index into chapters. With 10 chunks and chapters at 4, 0, 4 and 12, the
// result is {0, 4}, because 12 lies past the last chunk.
std::vector<int> ReaderSpeechProgress::chapterStartsFrom(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                                         int chunkCount) {
  if (chunkCount < 1) return {0};
  std::vector<int> starts{0};
  for (const auto& chapter : chapters) {
    if (chapter.chunkIndex >= 0 && chapter.chunkIndex < chunkCount)
      starts.push_back(static_cast<int>(chapter.chunkIndex));
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

std::string ReaderSpeechProgress::timeText(int seconds) {
  const int s = std::max(seconds, 0);
  const int hours = s / secondsPerHour;
  const int minutes = (s % secondsPerHour) / secondsPerMinute;
  const int rest = s % secondsPerMinute;
  if (s >= secondsPerHour) return fmt::format("{:02d}:{:02d}:{:02d}", hours, minutes, rest);
  return fmt::format("{:02d}:{:02d}", minutes, rest);
}

// Takes the last start at or before the current chunk, which relies on the starts being sorted.
// With starts {0, 4, 9} and chunk 6 the answer is 1; without starts it is 0.
int ReaderSpeechProgress::currentChapterIndex() const {
  const auto& starts = source.chapterStarts;
  int index = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] <= source.chunkIndex) index = static_cast<int>(i);
  }
  return index;
}

std::pair<int, int> ReaderSpeechProgress::currentChapterRange() const {
  const auto& starts = source.chapterStarts;
  const int count = static_cast<int>(source.chunkLengths.size());
  if (count == 0 || starts.empty()) return {0, 0};
  const std::size_t i = std::min(starts.size() - 1, static_cast<std::size_t>(currentChapterIndex()));
  const int start = starts[i];
  const int end = i + 1 < starts.size() ? starts[i + 1] : count;
  // Both ends are held to the number of chunks and the upper never falls below the lower, so
  // callers can loop over the range without checking it. Starts {0, 4, 9} with 12 chunks and chunk
  // 6 give {4, 9}; at chunk 10 they give {9, 12}.
  return {std::min(start, count), std::min(std::max(start, end), count)};
}

bool ReaderSpeechProgress::canMoveToPreviousChapter() const { return source.active && currentChapterIndex() > 0; }

bool ReaderSpeechProgress::canMoveToNextChapter() const {
  return source.active && currentChapterIndex() < static_cast<int>(source.chapterStarts.size()) - 1;
}

ReaderSpeechTimeline::Pace ReaderSpeechProgress::pace() const {
  // The speed is a percentage, so at 150 the estimate is 7 * 150 / 100 = 10.5 characters a second.
  const int speed = source.voices.speedValue();
  return {SpeechSettings::speechRate(speed), charactersPerSecond * speed / 100.0};
}

int ReaderSpeechProgress::chunkLength(int index) const {
  if (index < 0 || index >= static_cast<int>(source.chunkLengths.size())) return 0;
  return source.chunkLengths[static_cast<std::size_t>(index)];
}

double ReaderSpeechProgress::chapterSeconds() const {
  const auto [lower, upper] = currentChapterRange();
  return source.timeline.chunksSeconds(lower, upper, source.chunkLengths, pace());
}

double ReaderSpeechProgress::chapterElapsedSeconds() const {
  const auto [lower, upper] = currentChapterRange();
  const int chunk = source.chunkIndex;
  // A position outside the range counts as the chapter's beginning, as when there are no chunks
  // and the range is {0, 0}.
  if (chunk < lower || chunk >= upper) return 0;
  const auto now = pace();
  return source.timeline.chunksSeconds(lower, chunk, source.chunkLengths, now) +
         source.timeline.offsetSeconds(chunk, source.offset, now);
}

int ReaderSpeechProgress::characterCount(int fromChunk, int toChunk) const {
  int total = 0;
  for (int index = std::max(fromChunk, 0); index < std::min(toChunk, static_cast<int>(source.chunkLengths.size()));
       ++index)
    total += chunkLength(index);
  return total;
}

int ReaderSpeechProgress::chapterCharacterPosition() const {
  const auto [lower, upper] = currentChapterRange();
  if (source.chunkIndex < lower || source.chunkIndex >= upper) return 0;
  return characterCount(lower, source.chunkIndex) + source.offset;
}

double ReaderSpeechProgress::chapterProgress() const {
  const double total = chapterSeconds();
  // Written as a negation so that NaN is turned away along with zero, before the division.
  if (!(total > 0)) return 0;
  return std::clamp(chapterElapsedSeconds() / total, 0.0, 1.0);
}

std::string ReaderSpeechProgress::chapterProgressText() const {
  const auto [lower, upper] = currentChapterRange();
  if (characterCount(lower, upper) < 1) return "00:00/00:00";
  // Any text at all takes at least a second.
  const auto shown = [](double seconds) { return seconds > 0 ? std::max(1, static_cast<int>(seconds)) : 0; };
  const int totalSeconds = shown(chapterSeconds());
  // A started second shows as one, so 0.4 of 0.8 seconds reads 00:01/00:01, and the cap keeps the
  // left time from passing the right.
  return timeText(std::min(shown(chapterElapsedSeconds()), totalSeconds)) + "/" + timeText(totalSeconds);
}

} // namespace readaloud
