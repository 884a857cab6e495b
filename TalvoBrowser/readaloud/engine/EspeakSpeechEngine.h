#pragma once
// The speech engine of the program: espeak-ng synthesises on its worker
// thread, the sound plays through SpeechAudioOutput, and word events are held
// back until playback reaches them, so the reading position follows what is
// heard. Pausing holds the stream at the next word. Main thread only.
#include "readaloud/engine/SpeechAudioOutput.h"
#include "readaloud/engine/SpeechEngine.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

namespace readaloud {

struct EspeakWordMark;

class EspeakSpeechEngine : public SpeechEngine {
public:
  struct Options {
    // espeak-ng's data folder; none lets espeak look in its usual places.
    std::optional<std::filesystem::path> dataFolder;
    SpeechAudioOutput::Options output;
  };

  // How often playback is checked for due words and the utterance's end.
  static constexpr std::chrono::milliseconds playbackCheckInterval{10};

  EspeakSpeechEngine();
  explicit EspeakSpeechEngine(Options options);
  ~EspeakSpeechEngine() override;

  void setEventHandler(EventHandler handler) override { eventHandler = std::move(handler); }
  std::vector<ReaderSpeechVoice> installedVoices() override;
  std::optional<std::string> defaultVoiceID(const std::string& languageIdentifier) override;
  void speak(SpeechUtterance utterance) override;
  void stopSpeaking() override;
  void pauseAtNextWord() override;
  bool continueSpeaking() override;
  bool isSpeaking() const override { return current && !current->paused; }
  bool isPaused() const override { return current && current->paused; }
  void releaseAudioOutput() override;

private:
  struct Utterance {
    // Declared, so that clang sees it can be made while the engine's own
    // members (an optional of it) are still being read; defined where the
    // word marks are complete.
    Utterance();
    UtteranceID id = 0;
    std::optional<std::int64_t> firstSample; // stream position of its first sample
    std::optional<std::int64_t> endSample;   // known once synthesis is done
    std::deque<EspeakWordMark> words;        // not yet reported, stream positions
    bool startReported = false;
    bool playing = false;
    bool paused = false;
    bool pauseRequested = false;
  };

  void post(SpeechEngineEvent event);
  void fail(UtteranceID id, SpeechEngineFailure failure);
  void checkPlayback();
  double secondsOf(std::int64_t samples) const;
  void received(UtteranceID id, std::int64_t firstSample, std::vector<EspeakWordMark> words);
  void synthesisEnded(UtteranceID id, bool synthesized, std::int64_t endSample);

  Options options;
  EventHandler eventHandler;
  SpeechAudioOutput output;
  std::optional<Utterance> current;
  // The utterance whose samples the worker may still push; 0 for none.
  std::shared_ptr<std::atomic<UtteranceID>> wanted = std::make_shared<std::atomic<UtteranceID>>(0);
  runtime::SourceHandle playbackCheck;
  runtime::LifetimeToken lifetime;
};

} // namespace readaloud
