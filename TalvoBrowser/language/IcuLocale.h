#pragma once
// The ICU locale of an app language tag ("pt-BR", "zh-Hant"), the root locale
// when the tag does not parse: what every ICU formatter here is given.
#include <unicode/locid.h>

#include <string_view>

icu::Locale icuLocaleOf(std::string_view languageTag);
