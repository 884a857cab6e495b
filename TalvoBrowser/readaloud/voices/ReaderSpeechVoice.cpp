/*
 * Ranks a voice for sorting and builds the second line of its row from language name and quality.
 */
#include "readaloud/voices/ReaderSpeechVoice.h"

#include "language/AppLanguage.h"
#include "readaloud/voices/SpeechLanguage.h"

namespace readaloud {

int ReaderSpeechVoice::qualityRank() const {
  // The quality values start at 1, so 0 puts a novelty voice below even default quality.
  if (isNovelty) return 0;
  return static_cast<int>(quality);
}

std::string ReaderSpeechVoice::detailText() const {
  const char* qualityKey = "reader.tts.voiceCompact";
  if (quality == ReaderSpeechVoiceQuality::premium)
    qualityKey = "reader.tts.voicePremium";
  else if (quality == ReaderSpeechVoiceQuality::enhanced)
    qualityKey = "reader.tts.voiceEnhanced";
  return SpeechLanguage::displayName(language) + " · " + AppLanguage::localized(qualityKey);
}

} // namespace readaloud
