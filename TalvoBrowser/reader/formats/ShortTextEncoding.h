#pragma once
// Which encoding a short Latin-script text is in (a note, a poem, a subtitle:
// a few letters beyond ASCII), judged by the letters each detector's reading
// gives: a reading is believed only when every letter in it belongs to one
// language written in that encoding. On so few bytes the detectors guess,
// but a wrong Central European or Western reading leaves letters no single
// language writes together ("kuæe", "trèala š").
#include <optional>
#include <span>
#include <string_view>

namespace reader {

// A detector's answer: the converter it names and, when it says, the
// language (a primary subtag, "cs") it took the text for.
struct DetectorAnswer {
  std::string_view converter;
  std::string_view language;
};

// The first answer, then the first Latin-script encoding of the languages
// known here, whose reading decodes cleanly and whose letters beyond ASCII
// all belong to the language it names, or to one language written in its
// encoding when it names none; none otherwise.
std::optional<std::string_view> shortTextEncoding(std::string_view sample, std::span<const DetectorAnswer> answers);

} // namespace reader
