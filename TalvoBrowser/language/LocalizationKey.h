#pragma once
// Marks a localisation key in code. Every key written as l10nKey("...") or
// passed as a literal to AppLanguage::localized("...") must exist in the
// English string table; a test walks the sources and checks it.
#include <string_view>

constexpr std::string_view l10nKey(std::string_view key) { return key; }
