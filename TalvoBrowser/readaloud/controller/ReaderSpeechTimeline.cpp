/*
 * Keeps a sorted list of text segments for each chunk, with a cost in units of seconds times words
 * per minute, and converts between offsets and seconds with it. record stores heard text, settle
 * fills unheard gaps with estimates, and the queries add stored costs to an estimate for the
 * remaining characters. The pace is the ratio of measuredCharacters to measuredUnits, so both
 * totals must change whenever a heard segment is added, cut or removed.
 */
#include "readaloud/controller/ReaderSpeechTimeline.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

namespace {

// Seconds turned back into characters land a hair short of whole ones.
constexpr double roundingSlack = 1e-6;

} // namespace

void ReaderSpeechTimeline::record(int chunk, int from, int to, double seconds, float wordsPerMinute) {
  // The negated comparisons also reject NaN, which would otherwise spread through the totals.
  // Empty ranges are refused too, so a stored segment has a length that can be divided by.
  if (chunk < 0 || from < 0 || to <= from || !(seconds >= 0) || !std::isfinite(seconds) || !(wordsPerMinute > 0))
    return;
  auto& list = segments[chunk];
  std::vector<Segment> kept;
  kept.reserve(list.size() + 2);
  for (const auto& segment : list) {
    if (segment.to <= from || segment.from >= to) {
      kept.push_back(segment);
      continue;
    }
    // An overlapped segment leaves the totals whole, and the parts that survive are added back
    // below.
    if (segment.heard) {
      measuredCharacters -= segment.to - segment.from;
      measuredUnits -= segment.units;
    }
    // The parts outside the new text stay, with their share of the time.
    const double perCharacter = segment.units / (segment.to - segment.from);
    // A segment [0, 10) of 100 units overlapped by new text [4, 6) leaves [0, 4) and [6, 10) with
    // 40 units each.
    for (const auto& [start, end] : {std::pair{segment.from, from}, std::pair{to, segment.to}}) {
      if (start >= end) continue;
      kept.push_back({start, end, perCharacter * (end - start), segment.heard, segment.estimated});
      if (!segment.heard) continue;
      measuredCharacters += end - start;
      measuredUnits += perCharacter * (end - start);
    }
  }
  kept.push_back({from, to, seconds * wordsPerMinute});
  measuredCharacters += to - from;
  measuredUnits += seconds * wordsPerMinute;
  std::sort(kept.begin(), kept.end(), [](const Segment& a, const Segment& b) { return a.from < b.from; });
  list = std::move(kept);
  // Replayed text counts again here, since this measures audio played and not text covered.
  playedSeconds += seconds;
  if (hasEstimatedSkips && paceKnown()) settleEstimatedSkips();
}

// Needs a known pace, which record checks first. Clearing the flag means a skipped part is
// measured again only once and then keeps its length.
void ReaderSpeechTimeline::settleEstimatedSkips() {
  const double unitsPerCharacter = measuredUnits / measuredCharacters;
  for (auto& [chunk, list] : segments)
    for (auto& segment : list) {
      if (!segment.estimated) continue;
      segment.units = unitsPerCharacter * (segment.to - segment.from);
      segment.estimated = false;
    }
  hasEstimatedSkips = false;
}

void ReaderSpeechTimeline::settle(int chunk, int upTo, const Pace& pace) {
  if (chunk < 0 || upTo <= 0) return;
  const bool estimated = !paceKnown();
  // 175 words per minute at 7 characters a second is 25 units a character, so a gap of 40
  // characters costs 1000 units.
  const double unitsPerCharacter = pace.wordsPerMinute / charactersPerSecond(pace);
  auto& list = segments[chunk];
  // Gaps are gathered apart because adding to the list during the loop would invalidate its
  // iterators. With [10, 20) stored and upTo at 30, they are [0, 10) and [20, 30).
  std::vector<Segment> gaps;
  int position = 0;
  for (const auto& segment : list) {
    if (position >= upTo) break;
    const int end = std::min(segment.from, upTo);
    if (position < end) gaps.push_back({position, end, unitsPerCharacter * (end - position), false, estimated});
    position = std::max(position, segment.to);
  }
  if (position < upTo) gaps.push_back({position, upTo, unitsPerCharacter * (upTo - position), false, estimated});
  if (gaps.empty()) return;
  hasEstimatedSkips = hasEstimatedSkips || estimated;
  list.insert(list.end(), gaps.begin(), gaps.end());
  std::sort(list.begin(), list.end(), [](const Segment& a, const Segment& b) { return a.from < b.from; });
}

void ReaderSpeechTimeline::clear() {
  segments.clear();
  measuredCharacters = 0;
  measuredUnits = 0;
  playedSeconds = 0;
  hasEstimatedSkips = false;
}

double ReaderSpeechTimeline::charactersPerSecond(const Pace& pace) const {
  // 700 characters heard in 100 seconds at 175 words per minute are 17500 units: 7 characters a
  // second at that rate, 14 at 350.
  if (measuredUnits > 0 && measuredCharacters > 0) return measuredCharacters * pace.wordsPerMinute / measuredUnits;
  return pace.estimatedCharactersPerSecond;
}

double ReaderSpeechTimeline::chunksSeconds(int fromChunk, int toChunk, const std::vector<int>& lengths,
                                           const Pace& pace) const {
  fromChunk = std::max(fromChunk, 0);
  toChunk = std::min(toChunk, static_cast<int>(lengths.size()));
  if (fromChunk >= toChunk) return 0;
  double characters = 0;
  for (int index = fromChunk; index < toChunk; ++index) characters += lengths[static_cast<std::size_t>(index)];
  double units = 0;
  for (auto it = segments.lower_bound(fromChunk); it != segments.end() && it->first < toChunk; ++it)
    for (const auto& segment : it->second) {
      // Text with a stored cost is taken out of the characters left to estimate, so it is not
      // counted twice.
      characters -= segment.to - segment.from;
      units += segment.units;
    }
  return std::max(characters, 0.0) / charactersPerSecond(pace) + units / pace.wordsPerMinute;
}

double ReaderSpeechTimeline::offsetSeconds(int chunk, int offset, const Pace& pace) const {
  const double perSecond = charactersPerSecond(pace);
  const auto found = segments.find(chunk);
  if (found == segments.end()) return std::max(offset, 0) / perSecond;
  double seconds = 0;
  int position = 0;
  for (const auto& segment : found->second) {
    if (segment.from >= offset) break;
    seconds += (segment.from - position) / perSecond;
    const int end = std::min(segment.to, offset);
    // A segment the offset falls into counts by its share of characters: 4 seconds over [10, 30)
    // add 1 second at offset 15.
    seconds += segment.units / pace.wordsPerMinute * (end - segment.from) / (segment.to - segment.from);
    position = end;
  }
  return seconds + std::max(offset - position, 0) / perSecond;
}

// The reverse of offsetSeconds: it walks the same gaps and segments, using up the seconds until
// they run out.
int ReaderSpeechTimeline::offsetAt(int chunk, int length, double seconds, const Pace& pace) const {
  const double perSecond = charactersPerSecond(pace);
  if (!(seconds > 0)) return 0;
  double left = seconds;
  int position = 0;
  if (const auto found = segments.find(chunk); found != segments.end())
    for (const auto& segment : found->second) {
      const double gap = (segment.from - position) / perSecond;
      if (left <= gap) break;
      left -= gap;
      position = segment.from;
      const double spoken = segment.units / pace.wordsPerMinute;
      // A segment without any duration is stepped over, which also avoids dividing by zero.
      if (spoken > 0 && left < spoken)
        return std::min(length,
                        segment.from + static_cast<int>((segment.to - segment.from) * left / spoken + roundingSlack));
      left -= spoken;
      position = segment.to;
    }
  return std::clamp(position + static_cast<int>(left * perSecond + roundingSlack), 0, std::max(length, 0));
}

} // namespace readaloud
