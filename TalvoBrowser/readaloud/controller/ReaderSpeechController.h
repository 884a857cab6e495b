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
#include "readaloud/controller/ReaderSpeechTimeline.h"
#include "readaloud/engine/SpeechEngine.h"
#include "readaloud/engine/SpeechScheduler.h"
#include "readaloud/nowplaying/ReaderNowPlaying.h"
#include "readaloud/voices/ReaderSpeechVoice.h"
#include "reader/formats/ReaderDocument.h"

#include <sigc++/signal.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace readaloud {

struct ReaderSpeechControllerDependencies {
  std::unique_ptr<SpeechEngine> engine;
  std::shared_ptr<SpeechScheduler> scheduler;
};

class ReaderSpeechController : public ReaderNowPlayingPlayback {
public:
  // Reading time before anything was heard: 7 characters a second at speed
  // 100. Once audio played, times follow it (ReaderSpeechTimeline).
  static constexpr double charactersPerSecond = 7.0;
  static constexpr std::chrono::milliseconds restartPollInterval{25};
  static constexpr int restartPollLimit = 20;
  static constexpr std::chrono::milliseconds retirementDelay{1000};
  static constexpr std::chrono::milliseconds shutdownDelay{1000};
  static constexpr int sleepTimerAtChapterEnd = -1;
  static constexpr const char* noAudioOutputKey = "reader.tts.error.noAudioOutput";
  static constexpr const char* engineUnavailableKey = "reader.tts.error.engineUnavailable";

  // espeak-ng through the sound-output setting, timers on the main loop.
  ReaderSpeechController();
  explicit ReaderSpeechController(ReaderSpeechControllerDependencies dependencies);
  ~ReaderSpeechController() override;
  ReaderSpeechController(const ReaderSpeechController&) = delete;
  ReaderSpeechController& operator=(const ReaderSpeechController&) = delete;

  // Published state.
  bool isActive() const { return active; }
  bool isSpeaking() const { return speaking; }
  int currentChunkIndex() const { return chunkIndex; }
  int characterOffset() const { return offset; }
  int speedValue() const { return speed; }
  int sleepTimerMinutes() const { return sleepMinutes; }
  // Seconds until a timed sleep timer stops reading; 0 without one.
  int sleepTimerSecondsLeft() const { return sleepSecondsLeft; }
  const std::vector<ReaderSpeechVoice>& availableVoices() const { return voices; }
  const std::optional<std::string>& selectedVoiceID() const { return selectedVoice; }
  std::set<std::string> preferredVoiceIDs() const;
  const std::string& currentLanguageIdentifier() const { return languageIdentifier; }
  bool isPausedByUser() const { return pausedByUser; }
  // The message key of the failure that ended the last session, until the next start.
  const std::optional<std::string>& errorKey() const { return error; }
  // Shared texts: the panel and the reader hand the same list on without copying a book.
  const reader::ReaderChunkList& chunks() const { return chunkTexts; }
  const std::vector<int>& chapterStartIndices() const { return chapterStarts; }
  const std::string& nowPlayingTitle() const { return title; }
  // A private tab's reading: desktop media controls get a neutral title and no cover.
  void setPrivateSession(bool isPrivate) { privateSession = isPrivate; }

  // After any published value changed.
  sigc::signal<void()> changed;
  // A session ended because speech could not start; the argument is the message key.
  sigc::signal<void(const std::string&)> failed;

  // Session.
  void start(reader::ReaderChunkList chunks, const std::vector<reader::ReaderNavigationChapter>& chapters,
             int chunkIndex, int characterOffset, const std::string& title, int coverIndex);
  void enqueue(std::vector<std::string> chunks, const std::string& title);
  void appendChunks(std::vector<std::string> newChunks, const std::vector<reader::ReaderNavigationChapter>& chapters,
                    int expectedCount);
  void stop();
  void pause();
  void resume();
  void togglePause();

  // Chapters.
  int currentChapterIndex() const;
  std::pair<int, int> currentChapterRange() const; // lower ..< upper
  bool canMoveToPreviousChapter() const;
  bool canMoveToNextChapter() const;
  static std::vector<int> chapterStartsFrom(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                            int chunkCount);

  // Navigation.
  void moveChapter(int delta);
  void jumpToChunk(int index);
  void seekToCharacterOffset(int characterOffset);
  void seekToChapterProgress(double fraction);
  // Seconds heard at the current speed.
  void skip(int seconds);
  void seekToChapterSeconds(double seconds);
  void seekToChapterCharacter(int character);

  // Progress, in seconds heard at the current speed.
  double chapterProgress() const;
  std::string chapterProgressText() const;
  static std::string timeText(int seconds);
  double chapterSeconds() const;
  double chapterElapsedSeconds() const;
  int characterCount(int fromChunk, int toChunk) const;
  int chapterCharacterPosition() const;

  // Voices, language and speed.
  std::vector<ReaderSpeechVoice> voicesFor(const std::string& languageIdentifier);
  void updateLanguage(const std::string& text);
  void selectVoice(const std::string& voiceID);
  void selectPreferredVoice(const std::string& languageIdentifier);
  // The voice sheet's refresh: the voices for the current language, then its choice.
  void refreshVoices();
  void setSpeed(int speed);
  std::string selectedVoiceName() const;
  // The voice of the next utterance; none lets the engine choose.
  std::optional<std::string> resolvedVoice();

  // Sleep timer: 0 off, -1 end of chapter, n > 0 minutes.
  void setSleepTimer(int minutes);

  // Now playing.
  ReaderNowPlayingState nowPlayingState() const override;
  void handleRemoteCommand(const ReaderNowPlayingCommand& command) override;
  void handleAudioInterruption(bool began, bool shouldResume) override;

  // Called after a navigation changes the chunk (nobody sets it yet).
  std::function<void(int)> onChunkChange;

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
  void countDownSleepTimer();
  void failSession(SpeechEngineFailure failure);
  void setChunks(reader::ReaderChunkList texts);
  void appendChunkTexts(std::vector<std::string> texts);
  int chunkLength(int index) const;
  ReaderSpeechTimeline::Pace pace() const;
  // The current utterance's audio reached `upTo` in the chunk after this many seconds.
  void recordHeard(int upTo, double secondsIntoUtterance);
  // Text passed over unheard keeps the time it was given when reading reached it.
  void settleUnheardBefore(int upTo);
  bool hasCurrentChunk() const { return chunkIndex >= 0 && chunkIndex < static_cast<int>(chunkTexts.size()); }

  std::unique_ptr<SpeechEngine> engine;
  std::shared_ptr<SpeechScheduler> scheduler;

  bool active = false;
  bool speaking = false;
  int chunkIndex = 0;
  int offset = 0;
  int speed = 100;
  int sleepMinutes = 0;
  int sleepSecondsLeft = 0;
  std::vector<ReaderSpeechVoice> voices;
  std::optional<std::string> selectedVoice;
  std::string languageIdentifier;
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
  std::vector<UtteranceID> retiredUtterances;
  std::unique_ptr<SpeechScheduler::Timer> restartTimer;
  std::unique_ptr<SpeechScheduler::Timer> shutdownTimer;
  std::unique_ptr<SpeechScheduler::Timer> retirementTimer;
  std::uint64_t speechRequestGeneration = 0;
  bool stopAtChapterEnd = false;
  bool pausedByUser = false;
  std::unique_ptr<SpeechScheduler::Timer> sleepTimer;
  std::map<std::string, std::string> preferredVoiceIDsByLanguage;
  std::optional<std::string> legacyVoiceID;
  // The sorted voice list of the last language asked for, with the app language it was sorted in.
  std::optional<std::pair<std::string, std::string>> sortedVoicesKey;
  std::vector<ReaderSpeechVoice> sortedVoices;
};

} // namespace readaloud
