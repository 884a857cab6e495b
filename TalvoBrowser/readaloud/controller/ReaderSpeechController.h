#pragma once
// The read-aloud model: one reading session over text chunks and chapters,
// spoken one paragraph per utterance. It follows the engine's word events to
// move the reading position, moves on chunk by chunk (detecting each chunk's
// language and choosing its voice) and stops at the end, at the chapter's end
// when the sleep timer asks, or when the timer runs out. Each browser window
// and each open book has its own; the process-wide now-playing slot makes sure
// only the one that started last speaks. Main thread only.
//
// Positions are UTF-16 code units of the chunk texts. Operations are commands:
// bad indices and offsets are clamped or ignored. The one failure people see
// is a speech engine or sound output that cannot start: the session stops and
// errorKey() names the message.
#include "readaloud/controller/ReaderSpeechEvents.h"
#include "readaloud/controller/ReaderSpeechProgress.h"
#include "readaloud/controller/ReaderSpeechSleepTimer.h"
#include "readaloud/controller/ReaderSpeechTimeline.h"
#include "readaloud/controller/ReaderSpeechVoiceSettings.h"
#include "readaloud/engine/SpeechEngine.h"
#include "readaloud/engine/SpeechScheduler.h"
#include "readaloud/nowplaying/ReaderNowPlaying.h"
#include "readaloud/voices/ReaderSpeechVoice.h"
#include "reader/formats/ReaderDocument.h"
#include "runtime/ScopedConnection.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace readaloud {

struct ReaderSpeechControllerDependencies {
  std::unique_ptr<SpeechEngine> engine;
  std::shared_ptr<SpeechScheduler> scheduler;
};

// Its parts: events() tells the views, voices() holds the voice, language and
// speed, sleepTimer() the sleep timer, progress() answers where reading is in
// its chapters and times.
class ReaderSpeechController : public ReaderNowPlayingPlayback {
public:
  static constexpr const char* noAudioOutputKey = "reader.tts.error.noAudioOutput";
  static constexpr const char* engineUnavailableKey = "reader.tts.error.engineUnavailable";
  // How long the controller waits on the engine.
  struct Timing {
    // A restart waits for the engine to fall silent, looking this often, this many times at most.
    static constexpr std::chrono::milliseconds restartPollInterval{25};
    static constexpr int restartPollLimit = 20;
    // Events of a replaced utterance are told apart this long.
    static constexpr std::chrono::milliseconds retirementDelay{1000};
    // The sound output is let go this long after reading stopped.
    static constexpr std::chrono::milliseconds shutdownDelay{1000};
  };

  // espeak-ng through the sound-output setting, timers on the main loop.
  ReaderSpeechController();
  explicit ReaderSpeechController(ReaderSpeechControllerDependencies dependencies);
  ~ReaderSpeechController() override;
  ReaderSpeechController(const ReaderSpeechController&) = delete;
  ReaderSpeechController& operator=(const ReaderSpeechController&) = delete;

  ReaderSpeechEvents& events() { return events_; }
  ReaderSpeechVoiceSettings& voices() { return *voices_; }
  ReaderSpeechSleepTimer& sleepTimer() { return *sleepTimer_; }
  const ReaderSpeechProgress& progress() const { return progress_; }

  // Published state.
  bool isActive() const { return active; }
  bool isSpeaking() const { return speaking; }
  int currentChunkIndex() const { return chunkIndex; }
  int characterOffset() const { return offset; }
  bool isPausedByUser() const { return pausedByUser; }
  // The message key of the failure that ended the last session, until the next start.
  const std::optional<std::string>& errorKey() const { return error; }
  // Shared texts: the panel and the reader hand the same list on without copying a book.
  const reader::ReaderChunkList& chunks() const { return chunkTexts; }
  const std::string& nowPlayingTitle() const { return title; }
  // A private tab's reading: desktop media controls get a neutral title and no cover.
  void setPrivateSession(bool isPrivate) { privateSession = isPrivate; }

  // Session.
  void start(reader::ReaderChunkList chunks, const std::vector<reader::ReaderNavigationChapter>& chapters,
             int chunkIndex, int characterOffset, const std::string& title, int coverIndex);
  void enqueue(std::vector<std::string> chunks, const std::string& title);
  void appendChunks(reader::ReaderChunkList newChunks, const std::vector<reader::ReaderNavigationChapter>& chapters,
                    int expectedCount);
  void stop();
  void pause();
  void resume();
  void togglePause();

  // Navigation.
  void moveChapter(int delta);
  void jumpToChunk(int index);
  void seekToCharacterOffset(int characterOffset);
  void seekToChapterProgress(double fraction);
  // Seconds heard at the current speed.
  void skip(int seconds);
  void seekToChapterSeconds(double seconds);
  void seekToChapterCharacter(int character);

  // Now playing.
  ReaderNowPlayingState nowPlayingState() const override;
  void handleRemoteCommand(const ReaderNowPlayingCommand& command) override;
  void handleAudioInterruption(bool began, bool shouldResume) override;

private:
  void restartSpeech();
  void speakCurrent(std::uint64_t generation);
  void advanceToNextChunk();
  void finishCurrentUtterance();
  void retireCurrentUtterance();
  void handleEngineEvent(const SpeechEngineEvent& event);
  void pollRestart(std::uint64_t generation, int poll);
  void refreshNowPlaying(bool force);
  void rebuildChapterTitles(const std::vector<reader::ReaderNavigationChapter>& chapters);
  void finishNavigation(bool followsChunk);
  void scheduleShutdown();
  void failSession(SpeechEngineFailure failure);
  void setChunks(reader::ReaderChunkList texts);
  void appendChunkTexts(const reader::ReaderChunkList& texts);
  int chunkLength(int index) const { return progress_.chunkLength(index); }
  // The current utterance's audio reached `upTo` in the chunk after this many seconds.
  void recordHeard(int upTo, double secondsIntoUtterance);
  // Text passed over unheard keeps the time it was given when reading reached it.
  void settleUnheardBefore(int upTo);
  bool hasCurrentChunk() const { return chunkIndex >= 0 && chunkIndex < static_cast<int>(chunkTexts.size()); }

  ReaderSpeechEvents events_;
  std::unique_ptr<SpeechEngine> engine;
  std::shared_ptr<SpeechScheduler> scheduler;

  bool active = false;
  bool speaking = false;
  int chunkIndex = 0;
  int offset = 0;
  std::optional<std::string> error;

  reader::ReaderChunkList chunkTexts;
  std::vector<int> chunkLengths; // UTF-16 lengths of chunkTexts
  std::vector<int> chapterStarts{0};
  std::map<int, std::string> chapterTitles;
  std::string title;
  int coverIndex = 0;
  bool privateSession = false;
  bool audioInterrupted = false;
  bool resumesAfterInterruption = false;
  std::optional<UtteranceID> currentUtteranceID;
  int utteranceStartOffset = 0;
  int utteranceEndOffset = 0;
  float utteranceWordsPerMinute = 0;
  // How far the current utterance's audio is recorded in the timeline.
  int heardOffset = 0;
  double heardSeconds = 0;
  // How long the text that played took, for the times shown and published.
  ReaderSpeechTimeline timeline;
  // The run started mid-chapter: its published times wait for the engine's pace.
  bool startedPastChapterStart = false;
  std::vector<UtteranceID> retiredUtterances;
  std::unique_ptr<SpeechScheduler::Timer> restartTimer;
  std::unique_ptr<SpeechScheduler::Timer> shutdownTimer;
  std::unique_ptr<SpeechScheduler::Timer> retirementTimer;
  std::uint64_t speechRequestGeneration = 0;
  bool pausedByUser = false;

  std::unique_ptr<ReaderSpeechVoiceSettings> voices_;
  std::unique_ptr<ReaderSpeechSleepTimer> sleepTimer_;
  ReaderSpeechProgress progress_;
  runtime::ConnectionSet partConnections;
};

} // namespace readaloud
