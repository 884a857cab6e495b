#pragma once
// A filter line's regular expression ("/ads?[0-9]+\.gif/") in the engine's
// own subset: ASCII only, no alternation, no counted repetition, no
// back-references or look-arounds, "^" first and "$" last. Alternatives and
// counted repetition are written out, so one expression may need several
// url-filters; what cannot be written out within bounds is refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adblockregex {

// Bounds that keep the engine's compile short: its matcher is a DFA, and a
// run of wide atoms ("." or "[^/]") after an unanchored start multiplies its
// states.
inline constexpr std::size_t maxAlternatives = 8;
inline constexpr std::size_t maxRepetition = 16;
inline constexpr std::size_t maxWideAtoms = 8;
inline constexpr std::size_t maxLength = 1024;

// The body between the slashes; nothing when it is outside the subset or the bounds.
std::optional<std::vector<std::string>> urlFilters(std::string_view body);

} // namespace adblockregex
