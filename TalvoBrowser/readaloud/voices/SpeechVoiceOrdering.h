#pragma once
// The order of the voice list: the given language's voices first, then by
// language name, quality and voice name (numeric-aware, in the app language).
#include "readaloud/voices/ReaderSpeechVoice.h"

#include <string>
#include <vector>

namespace readaloud {

struct SpeechVoiceOrdering {
  static bool sortsBefore(const ReaderSpeechVoice& a, const ReaderSpeechVoice& b, const std::string& language);
  static std::vector<ReaderSpeechVoice> sorted(std::vector<ReaderSpeechVoice> voices, const std::string& language);
};

} // namespace readaloud
