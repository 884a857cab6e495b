#pragma once
// The order of the voice list: the given language's voices first, then by
// language name, quality and voice name (numeric-aware, in the app language).
#include "readaloud/voices/ReaderSpeechVoice.h"

#include <string>
#include <vector>

namespace readaloud {

struct SpeechVoiceOrdering {
  // The voices that read a text in the language: those of its key ("zh-hant"), else those of its
  // language in another script or form (Mandarin "zh" for traditional Chinese), in list order.
  static std::vector<const ReaderSpeechVoice*> voicesReading(const std::vector<ReaderSpeechVoice>& voices,
                                                             const std::string& language);
  // How well a voice of `voiceLanguage` reads a text in `language`: 2 its own key, 1 its language, else 0.
  static int match(const std::string& voiceLanguage, const std::string& language);

  static bool sortsBefore(const ReaderSpeechVoice& a, const ReaderSpeechVoice& b, const std::string& language);
  static std::vector<ReaderSpeechVoice> sorted(std::vector<ReaderSpeechVoice> voices, const std::string& language);
};

} // namespace readaloud
