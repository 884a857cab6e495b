#pragma once
// One installed voice.
#include <string>

namespace readaloud {

enum class ReaderSpeechVoiceQuality { defaultQuality = 1, enhanced = 2, premium = 3 };

struct ReaderSpeechVoice {
  std::string id;       // the engine's voice identifier
  std::string name;     // shown verbatim
  std::string language; // BCP-47
  ReaderSpeechVoiceQuality quality = ReaderSpeechVoiceQuality::defaultQuality;
  bool isNovelty = false;

  bool operator==(const ReaderSpeechVoice&) const = default;

  // Novelty voices sink to the end of their language.
  int qualityRank() const;
  // The second line of a voice row: language name and quality.
  std::string detailText() const;
};

} // namespace readaloud
