#pragma once
// Numbers in the controller's own language: a decimal number for the locale of
// the overlay's language tag (never the process locale), without grouping,
// with 0 up to the given fraction digits, put into a text of the string tables.
#include <string>
#include <string_view>

#include "virtualcontroller/VirtualControllerOverlayTypes.h"

// The number alone ("333.33" for "en", "333,33" for "de").
std::string localizedDecimalText(double value, int maximumFractionDigits, std::string_view languageTag);

// The key's text in the configuration's language with the number as its one
// argument; a translation whose placeholder does not fit falls back to English.
std::string localizedNumberText(std::string_view key, int maximumFractionDigits,
                                const VirtualControllerOverlayConfiguration& configuration, double value);
