#pragma once
// The pseudo-language for finding texts that do not come from the string tables:
// with TALVO_PSEUDO_LANGUAGE=1 in the environment every looked-up text is shown
// with accented letters, lengthened by 40 % and wrapped in brackets, so a text
// built in code stands out plainly and a cut text loses its closing bracket.
// Not one of the app languages and not in the picker.
#include <string>
#include <string_view>

namespace pseudotext {

inline constexpr std::string_view environmentVariable = "TALVO_PSEUDO_LANGUAGE";

// Read once per process.
bool enabled();

// The text dressed: letters outside placeholders ({}, {0}, {link}, %s) and markup
// tags accented, then padded and bracketed. A placeholder still formats.
std::string dressed(std::string_view text);

// The text as it is shown: dressed when the pseudo-language is on, else unchanged.
std::string shown(std::string_view text);

} // namespace pseudotext
