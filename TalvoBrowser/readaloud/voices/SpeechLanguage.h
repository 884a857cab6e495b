#pragma once
// Language identifiers of read-aloud: the key that matches voices, texts and
// stored choices, display names in the app language, and detection of a
// text's language.
#include "language/LocaleIdentifier.h"

#include <optional>
#include <string>
#include <string_view>

namespace readaloud {

struct SpeechLanguage {
  // "en-US" and "en-GB" give "en", "iw" gives "he"; a script is kept ("zh-hant", "sr-latn");
  // Chinese without a script gets one from its region.
  static std::string languageKey(std::string_view identifier);
  // The identifier's parts with the codes the detector and the engine write differently made one:
  // "iw" and "he", "in" and "id", "ji" and "yi", "jw" and "jv", "tl" and "fil", "no" and "nb", "cmn" and "zh".
  static LocaleParts canonicalParts(std::string_view identifier);
  // The language alone, in that canonical form ("zh" for "zh-Hant-TW", "he" for "iw").
  static std::string primaryLanguage(std::string_view identifier);
  // "Hant" for zh in TW, HK and MO; "Hans" for zh elsewhere; none for other languages.
  static std::optional<std::string> chineseScriptCode(std::string_view language,
                                                      std::optional<std::string_view> region);
  // The name in the app language, else in the language itself, else the identifier.
  static std::string displayName(std::string_view identifier);
  // The dominant language of the text's first 6,000 characters; the fallback
  // for texts under two characters or that cannot be told.
  static std::string detect(std::string_view text, const std::string& fallback);
  // The same when the detector is sure of it; none for a short verse it
  // guesses at (it calls a line of Sanskrit English).
  static std::optional<std::string> detectIfSure(std::string_view text);
  // An alias tag in its canonical form ("cmn" becomes "zh", "en-us" "en-US").
  static std::string canonicalTag(std::string_view tag);
  // The first of the system's preferred languages, else "en".
  static std::string systemLanguage();

  static constexpr int detectionSampleLength = 6000;
};

} // namespace readaloud
