#pragma once
// Texts of font scales: the percent label and the typed custom scale.
#include <optional>
#include <string>
#include <string_view>

// "120%", without the process locale.
std::string webFontPercentLabel(long long percent);

// The typed text exactly as it is: an optional "+" or "-" and decimal digits,
// within 64 bits and 50...300; anything else (blanks, "1e2", "") gives none.
std::optional<int> parsedCustomWebFontScale(std::string_view text);
