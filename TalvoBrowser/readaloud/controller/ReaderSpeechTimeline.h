#pragma once
// Read-aloud times in seconds heard. Text already played keeps the length its
// audio had; the rest is estimated at the pace measured so far, or at a fixed
// pace before anything was heard. Text passed over without being heard (reading
// started or moved on mid-chapter) is settled once at the measured pace, so the
// elapsed time never moves back as that pace changes; passed over before the
// pace is known, it holds the estimate of that moment until then. A pace is kept
// per words-per-minute of the synthesizer, so a change of speed rescales what
// was heard. Positions are UTF-16 units of a chunk's text.
#include <map>
#include <vector>

namespace readaloud {

class ReaderSpeechTimeline {
public:
  struct Pace {
    float wordsPerMinute = 175;
    // Characters a second at this speed while nothing was heard.
    double estimatedCharactersPerSecond = 7;
  };

  // Text [from, to) of a chunk took `seconds` of audio at `wordsPerMinute`;
  // what was recorded over the same text before is replaced.
  void record(int chunk, int from, int to, double seconds, float wordsPerMinute);
  // Fixes the estimate of what was not heard in [0, upTo) of a chunk; until
  // the pace is known, the estimate is measured again once then.
  void settle(int chunk, int upTo, const Pace& pace);
  void clear();
  bool hasMeasurements() const { return measuredUnits > 0; }
  // Audio played before the measured pace is trusted: the first words alone
  // mislead, and pauses between words weigh too much.
  static constexpr double paceKnownAfterSeconds = 3.0;
  bool paceKnown() const { return playedSeconds >= paceKnownAfterSeconds && measuredUnits > 0; }

  double charactersPerSecond(const Pace& pace) const;
  // Seconds heard of whole chunks [fromChunk, toChunk) whose lengths are `lengths`.
  double chunksSeconds(int fromChunk, int toChunk, const std::vector<int>& lengths, const Pace& pace) const;
  // Seconds heard of [0, offset) of one chunk.
  double offsetSeconds(int chunk, int offset, const Pace& pace) const;
  // The offset of a chunk `seconds` into it, clamped to its length.
  int offsetAt(int chunk, int length, double seconds, const Pace& pace) const;

private:
  struct Segment {
    int from = 0, to = 0;
    // Seconds times words per minute: the same text at another speed takes units / wpm.
    double units = 0;
    // Settled estimates take part in the times but not in the measured pace.
    bool heard = true;
    // Settled before the pace was known; measured again once it is.
    bool estimated = false;
  };
  void settleEstimatedSkips();

  // Segments of a chunk, sorted and without overlaps.
  std::map<int, std::vector<Segment>> segments;
  double measuredCharacters = 0;
  double measuredUnits = 0;
  double playedSeconds = 0;
  bool hasEstimatedSkips = false;
};

} // namespace readaloud
