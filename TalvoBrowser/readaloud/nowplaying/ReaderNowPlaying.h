#pragma once
// What passes between a speech controller and the process-wide now-playing
// controller: the state it publishes and the commands that come back.
#include <string>
#include <variant>

namespace readaloud {

struct ReaderNowPlayingState {
  std::string title;
  std::string chapter;
  int coverIndex = 0;
  int chapterIndex = 0;
  int chapterCount = 1;
  double duration = 0; // seconds of the current chapter
  double elapsed = 0;
  double rate = 1;
  bool isPlaying = false;
  bool isPrivate = false; // a private tab's page: neither its title nor a cover leaves the window

  bool operator==(const ReaderNowPlayingState&) const = default;
};

struct ReaderNowPlayingCommand {
  enum class Kind { skip, seek, play, pause, toggle, stop, previousChapter, nextChapter };
  Kind kind = Kind::play;
  int skipSeconds = 0;    // skip: negative goes back
  double seekSeconds = 0; // seek: from the chapter's start

  static ReaderNowPlayingCommand skip(int seconds) { return {Kind::skip, seconds, 0}; }
  static ReaderNowPlayingCommand seek(double seconds) { return {Kind::seek, 0, seconds}; }
  static ReaderNowPlayingCommand of(Kind kind) { return {kind, 0, 0}; }
};

// The owner side; ReaderSpeechController is the one implementation.
class ReaderNowPlayingPlayback {
public:
  virtual ~ReaderNowPlayingPlayback() = default;
  virtual ReaderNowPlayingState nowPlayingState() const = 0;
  virtual void handleRemoteCommand(const ReaderNowPlayingCommand& command) = 0;
  virtual void handleAudioInterruption(bool began, bool shouldResume) = 0;
};

} // namespace readaloud
