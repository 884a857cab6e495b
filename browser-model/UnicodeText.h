#pragma once
// Small Unicode helpers over UTF-8 text for the model's own rules.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::text {

// Unicode White_Space: U+0009...U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000...U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWhiteSpace(char32_t c);
// Numeric type decimal, digit or numeric.
bool isNumeric(char32_t c);

std::string_view trimmingWhiteSpace(std::string_view s);
bool containsWhiteSpace(std::string_view s);

// Canonical equivalence (both sides in NFC) and order after canonical normalisation.
bool canonicallyEqual(std::string_view a, std::string_view b);
int canonicalCompare(std::string_view a, std::string_view b);

} // namespace ostrel::text
