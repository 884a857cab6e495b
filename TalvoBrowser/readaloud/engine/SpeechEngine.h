#pragma once
// What the speech controller needs of a synthesizer: speak one utterance,
// stop it at once, pause it at the next word and continue it. Events come
// back on the main loop, always later than the call that caused them, and
// carry the utterance's id so the controller can drop those of utterances it
// has replaced.
#include "readaloud/text/ReaderSpeechRange.h"
#include "readaloud/voices/ReaderSpeechVoice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace readaloud {

using UtteranceID = std::uint64_t;

struct SpeechUtterance {
  UtteranceID id = 0;
  std::string text; // UTF-8, spoken as written (no markup, no phoneme input)
  // The voice to use; without one the engine picks a voice for the language.
  std::optional<std::string> voiceID;
  std::string languageIdentifier;
  float wordsPerMinute = 175;
};

enum class SpeechEngineFailure {
  engineUnavailable, // the synthesizer or its data is missing
  noAudioOutput,     // the sound output could not start playing
};

struct SpeechEngineEvent {
  enum class Kind { started, willSpeakRange, finished, cancelled, failed };
  Kind kind = Kind::started;
  UtteranceID utterance = 0;
  ReaderSpeechRange range;                    // willSpeakRange: UTF-16 units of the utterance's text
  std::optional<SpeechEngineFailure> failure; // failed
  // Seconds of the utterance's audio played before the word (willSpeakRange)
  // or in all (finished), at its speed; none from an engine that cannot tell.
  std::optional<double> audioSeconds;

  static SpeechEngineEvent of(Kind kind, UtteranceID utterance) {
    return {kind, utterance, {}, std::nullopt, std::nullopt};
  }
  static SpeechEngineEvent word(UtteranceID utterance, ReaderSpeechRange range,
                                std::optional<double> audioSeconds = std::nullopt) {
    return {Kind::willSpeakRange, utterance, range, std::nullopt, audioSeconds};
  }
  static SpeechEngineEvent finishedAfter(UtteranceID utterance, std::optional<double> audioSeconds) {
    return {Kind::finished, utterance, {}, std::nullopt, audioSeconds};
  }
  static SpeechEngineEvent failedWith(UtteranceID utterance, SpeechEngineFailure failure) {
    return {Kind::failed, utterance, {}, failure, std::nullopt};
  }
};

class SpeechEngine {
public:
  using EventHandler = std::function<void(const SpeechEngineEvent&)>;

  virtual ~SpeechEngine() = default;

  // Set once by the owner before the first utterance.
  virtual void setEventHandler(EventHandler handler) = 0;
  // Every installed voice, in no particular order (main thread).
  virtual std::vector<ReaderSpeechVoice> installedVoices() = 0;
  // The voice the engine takes for a language when none is chosen.
  virtual std::optional<std::string> defaultVoiceID(const std::string& languageIdentifier) = 0;

  virtual void speak(SpeechUtterance utterance) = 0;
  // Silences the current utterance at once; a cancelled event follows.
  virtual void stopSpeaking() = 0;
  virtual void pauseAtNextWord() = 0;
  // True when a paused utterance goes on.
  virtual bool continueSpeaking() = 0;
  // An utterance is in progress and not paused / is paused.
  virtual bool isSpeaking() const = 0;
  virtual bool isPaused() const = 0;
  // Lets go of the sound output while nothing is read.
  virtual void releaseAudioOutput() = 0;
};

} // namespace readaloud
