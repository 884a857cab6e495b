#pragma once
// The legacy encoding a text in the reader's language is most likely saved
// in, for text no charset detector is sure of: what a web browser assumes
// for unlabelled pages in that language.
#include <string>
#include <string_view>

namespace reader {

// The ICU converter name for a BCP 47 language tag ("pl", "zh-Hant",
// "ru_RU"): windows-1250 for Central European languages, windows-1251 for
// Cyrillic ones, Shift_JIS for Japanese, and so on; windows-1252 otherwise.
std::string_view legacyEncodingForLanguage(std::string_view languageTag);

// The language books are assumed to be in: the app language the user chose,
// else the system's first preferred language. Any thread: the choice is the
// one the main thread last noted, or the system's before it noted any.
std::string readerLanguageTag();
// Notes the app language for loads about to start. Main thread (the setting
// lives in the user defaults).
void noteReaderLanguage();

} // namespace reader
