#pragma once
// Where a read-aloud session is in its chapters and how far through the
// chapter, in seconds heard at the current speed. It reads the session's state
// (given at construction, owned by the session) and changes nothing.
#include "readaloud/controller/ReaderSpeechTimeline.h"
#include "reader/formats/ReaderDocument.h"

#include <string>
#include <utility>
#include <vector>

namespace readaloud {

class ReaderSpeechVoiceSettings;

class ReaderSpeechProgress final {
public:
  // Reading time before anything was heard: 7 characters a second at speed
  // 100. Once audio played, times follow it (ReaderSpeechTimeline).
  static constexpr double charactersPerSecond = 7.0;

  // What the session keeps and the progress reads.
  struct Source {
    const bool& active;
    const int& chunkIndex;
    const int& offset;
    const std::vector<int>& chunkLengths; // UTF-16 lengths of the chunks
    const std::vector<int>& chapterStarts;
    const ReaderSpeechTimeline& timeline;
    const ReaderSpeechVoiceSettings& voices;
  };

  explicit ReaderSpeechProgress(Source source) : source(source) {}

  // The chunk index of each chapter's start, the first 0.
  static std::vector<int> chapterStartsFrom(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                            int chunkCount);
  // "mm:ss", or "h:mm:ss" from an hour.
  static std::string timeText(int seconds);

  const std::vector<int>& chapterStartIndices() const { return source.chapterStarts; }
  int currentChapterIndex() const;
  std::pair<int, int> currentChapterRange() const; // lower ..< upper
  bool canMoveToPreviousChapter() const;
  bool canMoveToNextChapter() const;

  double chapterProgress() const;
  std::string chapterProgressText() const;
  double chapterSeconds() const;
  double chapterElapsedSeconds() const;
  int chunkLength(int index) const;
  int characterCount(int fromChunk, int toChunk) const;
  int chapterCharacterPosition() const;
  ReaderSpeechTimeline::Pace pace() const;

private:
  Source source;
};

} // namespace readaloud
