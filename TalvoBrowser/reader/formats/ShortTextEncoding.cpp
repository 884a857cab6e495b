#include "reader/formats/ShortTextEncoding.h"

#include "foundation/AsciiText.h"
#include "reader/formats/TextDecoding.h"
#include "reader/formats/TextEncodingDetection.h"
#include "reader/text/Unicode.h"

#include <cld2/public/compact_lang_det.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace reader {
namespace {

// The letters beyond ASCII a language writes, lowercase, and the Windows code
// page its texts were saved in.
struct LanguageLetters {
  std::string_view language;
  std::string_view letters;
  std::string_view windowsFamily;
};

constexpr std::array languageLetters{
    LanguageLetters{"hr", "čćđšž", "windows-1250"},
    LanguageLetters{"bs", "čćđšž", "windows-1250"},
    LanguageLetters{"sr", "čćđšž", "windows-1250"},
    LanguageLetters{"sl", "čšž", "windows-1250"},
    LanguageLetters{"cs", "áčďéěíňóřšťúůýž", "windows-1250"},
    LanguageLetters{"sk", "áäčďéíĺľňóôŕšťúýž", "windows-1250"},
    LanguageLetters{"pl", "ąćęłńóśźż", "windows-1250"},
    LanguageLetters{"hu", "áéíóöőúüű", "windows-1250"},
    LanguageLetters{"ro", "ăâîșțşţ", "windows-1250"},
    LanguageLetters{"lt", "ąčęėįšųūž", "windows-1257"},
    LanguageLetters{"lv", "āčēģīķļņšūž", "windows-1257"},
    LanguageLetters{"et", "äöõüšž", "windows-1257"},
    LanguageLetters{"tr", "çğıöşüâîû", "windows-1254"},
    LanguageLetters{"de", "äöüß", "windows-1252"},
    LanguageLetters{"fr", "àâæçéèêëîïôœùûüÿ", "windows-1252"},
    LanguageLetters{"es", "áéíñóúü", "windows-1252"},
    LanguageLetters{"it", "àèéìíîòóùú", "windows-1252"},
    LanguageLetters{"pt", "áâãàçéêíóôõú", "windows-1252"},
    LanguageLetters{"ca", "àçèéíïòóúü", "windows-1252"},
    LanguageLetters{"nl", "áéèëïóöü", "windows-1252"},
    LanguageLetters{"da", "æøåé", "windows-1252"},
    LanguageLetters{"no", "æøåé", "windows-1252"},
    LanguageLetters{"nb", "æøåé", "windows-1252"},
    LanguageLetters{"sv", "åäöé", "windows-1252"},
    LanguageLetters{"fi", "äöå", "windows-1252"},
};

// The Windows code page a converter's readings are judged against, when one
// of the languages above is written in it; converters of other languages are
// never believed on a short text.
std::string_view familyOf(std::string_view converter) {
  const auto family = windowsFamily(converter);
  for (const auto& language : languageLetters)
    if (language.windowsFamily == family) return family;
  return {};
}

// Tried after the detectors' answers, with the language detector naming the
// language of each reading: uchardet and ICU know no Baltic language on so
// few letters. Western first, so a Western text stays Western.
constexpr std::array<std::string_view, 10> latinScriptTrials{
    "windows-1252",          "windows-1250", "ISO-8859-2",  "ISO-8859-16", "IBM852",
    "x-mac-centraleurroman", "windows-1257", "ISO-8859-13", "ISO-8859-4",  "windows-1254",
};

const LanguageLetters* lettersOf(std::string_view language) {
  const auto primary = foundation::asciiLowercased(language.substr(0, language.find_first_of("-_")));
  for (const auto& entry : languageLetters)
    if (entry.language == primary) return &entry;
  return nullptr;
}

bool writes(const LanguageLetters& language, char32_t letter) {
  const std::string_view letters = language.letters;
  for (std::size_t i = 0; i < letters.size();)
    if (text::nextCodePoint(letters, i) == letter) return true;
  return false;
}

// Punctuation beyond ASCII a text is written with; symbols (¤ ¶ ¾ ± ·) are
// what a wrong reading of letters gives instead.
bool isTextPunctuation(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
  case U_DASH_PUNCTUATION:
  case U_INITIAL_PUNCTUATION:
  case U_FINAL_PUNCTUATION: return true;
  default: break;
  }
  return c == 0xA0 || c == 0xA1 || c == 0xBF || c == 0x2026 || c == 0x20AC || c == 0x201A || c == 0x201E;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

// Quotes and dashes join words ("L’été"); other signs never stand inside one ("ŹK€Ń").
bool joinsWords(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DASH_PUNCTUATION || type == U_INITIAL_PUNCTUATION || type == U_FINAL_PUNCTUATION;
}

bool fitsLanguage(std::string_view text, const LanguageLetters& language) {
  char32_t beforePrevious = 0;
  char32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = text::nextCodePoint(text, i);
    if (previous >= 0x80 && !isLetter(previous) && !joinsWords(previous) && isLetter(beforePrevious) && isLetter(c))
      return false;
    beforePrevious = std::exchange(previous, c);
    if (c < 0x80) continue;
    if (isLetter(c)) {
      if (!writes(language, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))))) return false;
    } else if (!isTextPunctuation(c)) {
      return false;
    }
  }
  return true;
}

// Words in plain letters around the few beyond ASCII, as in any short
// Latin-script text; a reading of another script's bytes has next to none.
bool readsAsProse(std::string_view text) {
  std::size_t plain = 0;
  std::size_t beyond = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = text::nextCodePoint(text, i);
    if (c >= 0x80)
      ++beyond;
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      ++plain;
  }
  return plain >= 4 * beyond;
}

// The language the language detector is sure a reading is in; empty when it
// is not sure (a sentence of names and short words).
std::string readingLanguage(std::string_view text) {
  bool reliable = false;
  const CLD2::Language language = CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()), true, &reliable);
  if (!reliable || language == CLD2::UNKNOWN_LANGUAGE) return {};
  return CLD2::LanguageCode(language);
}

} // namespace

std::optional<std::string_view> shortTextEncoding(std::string_view sample, std::span<const DetectorAnswer> answers) {
  struct Reading {
    std::string_view converter;
    std::string_view family;
    std::string text;
    std::string language;
  };
  std::vector<Reading> readings;
  const auto read = [&](const DetectorAnswer& answer) {
    const auto family = familyOf(answer.converter);
    if (family.empty()) return;
    auto text = convertedToUtf8(sample, answer.converter);
    if (!text) return;
    // The language detector reads the letters themselves; a charset
    // detector's language is its guess from byte frequencies.
    auto language = readingLanguage(*text);
    if (language.empty()) language = std::string(answer.language);
    readings.push_back({answer.converter, family, std::move(*text), std::move(language)});
  };
  for (const auto& answer : answers) read(answer);
  for (const auto converter : latinScriptTrials) read({converter, {}});
  for (const auto& reading : readings) {
    const auto* named = lettersOf(reading.language);
    if (named && fitsLanguage(reading.text, *named)) return reading.converter;
  }
  // No language named fits: a reading of prose whose letters one language of
  // its encoding writes.
  for (const auto& reading : readings) {
    if (!readsAsProse(reading.text)) continue;
    for (const auto& language : languageLetters)
      if (language.windowsFamily == reading.family && fitsLanguage(reading.text, language)) return reading.converter;
  }
  return std::nullopt;
}

} // namespace reader
