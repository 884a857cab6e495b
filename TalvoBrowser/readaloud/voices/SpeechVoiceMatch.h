#pragma once
// Which installed voice reads a text in a language when the person chose
// none: the one whose tag matches the text's tag best (language and region),
// then the one the engine ranks first for it, then a voice of a language
// written in the same script (Hindi for Sanskrit in Devanagari).
#include <optional>
#include <string>
#include <vector>

namespace readaloud {

// One language a voice lists, with the engine's priority for it (lower is
// preferred), in the engine's list order.
struct SpeechVoiceTag {
  std::string voiceID;
  std::string tag; // BCP 47
  int priority = 5;

  bool operator==(const SpeechVoiceTag&) const = default;
};

// The voice for a text in `language`; none when no voice reads its language
// or its script. Latin is no script to fall back on: a voice for another
// Latin-script language would read the words with the wrong sounds.
std::optional<std::string> bestVoiceForLanguage(const std::vector<SpeechVoiceTag>& tags, const std::string& language);

} // namespace readaloud
