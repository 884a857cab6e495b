#pragma once
// The one thread that makes every espeak-ng call of the process: espeak keeps
// global state, so initialisation, voice listing and synthesis all run here,
// one after the other. Synthesis is synchronous: each request runs to its end
// (or until its sample consumer asks to stop) before the next one starts.
#include "readaloud/text/ReaderSpeechRange.h"
#include "readaloud/voices/ReaderSpeechVoice.h"
#include "readaloud/voices/SpeechVoiceMatch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace readaloud {

struct EspeakSetup {
  bool isAvailable = false;
  int sampleRate = 0;
  std::vector<ReaderSpeechVoice> voices;
  // Every language each voice lists, with espeak's priority for it.
  std::vector<SpeechVoiceTag> voiceTags;
};

// A word of the utterance: where it starts in the sound (samples from the
// utterance's start) and its UTF-16 range in the utterance's text.
struct EspeakWordMark {
  std::int64_t sample = 0;
  ReaderSpeechRange range;
};

struct EspeakSynthesisRequest {
  std::optional<std::filesystem::path> dataFolder;
  std::string text;
  std::optional<std::string> voiceID;
  std::string languageIdentifier;
  int wordsPerMinute = 175;
  // Worker thread, before the first samples; false skips the request.
  std::function<bool()> begin;
  // Worker thread, for each block of samples and the words that start in it;
  // false stops the synthesis.
  std::function<bool(const std::int16_t* samples, int count, std::vector<EspeakWordMark> words)> deliver;
  // Worker thread, once at the end; false when espeak could not run.
  std::function<void(bool synthesized)> finish;
};

class EspeakWorker {
public:
  static EspeakWorker& shared();

  // espeak initialised for the data folder (none: espeak's own search), with
  // its voices. The first call for a folder waits for the worker; later ones
  // answer from memory. A given folder without espeak's data is unavailable.
  std::shared_ptr<const EspeakSetup> setup(const std::optional<std::filesystem::path>& dataFolder);

  void synthesize(EspeakSynthesisRequest request);

  // Milliseconds of sound per block handed to the consumer.
  static constexpr int blockMilliseconds = 40;

private:
  EspeakWorker();
  struct State;
  std::shared_ptr<State> state;
};

} // namespace readaloud
