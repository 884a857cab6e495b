#pragma once
// Mixed English and Chinese prose for the read-aloud benchmarks.
#include <string>

namespace readaloudbench {

inline const std::string englishSentence =
    "The reader turned the page, and the lamp threw a small circle of light on the desk. ";
inline const std::string chineseSentence = "夜深了，窗外的雨还在下，他合上书，静静地听着雨声。";

// About `characters` characters of alternating sentences, with a line break every few sentences.
inline std::string mixedText(std::size_t characters) {
  std::string text;
  std::size_t count = 0;
  for (int i = 0; count < characters; ++i) {
    const bool english = i % 3 != 2;
    text += english ? englishSentence : chineseSentence;
    count += english ? englishSentence.size() : 25;
    if (i % 5 == 4) text += "\n";
  }
  return text;
}

// One paragraph of exactly `characters` ASCII characters.
inline std::string englishParagraph(std::size_t characters) {
  std::string text;
  while (text.size() < characters) text += englishSentence;
  text.resize(characters);
  return text;
}

} // namespace readaloudbench
