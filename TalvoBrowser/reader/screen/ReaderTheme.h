#pragma once
// The eleven colour themes of the reader's page: background, text colour and
// the localisation key of the title. Stored by raw value.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/layout/ReaderTextStyle.h"

namespace reader {

enum class ReaderTheme { mist, paper, green, blue, wheat, night, ivory, ash, sepia, sage, rose };

inline constexpr std::array<ReaderTheme, 11> allReaderThemes = {
    ReaderTheme::mist,  ReaderTheme::paper, ReaderTheme::green, ReaderTheme::blue,
    ReaderTheme::wheat, ReaderTheme::night, ReaderTheme::ivory, ReaderTheme::ash,
    ReaderTheme::sepia, ReaderTheme::sage,  ReaderTheme::rose,
};

constexpr std::int64_t toRaw(ReaderTheme theme) { return static_cast<std::int64_t>(theme); }
std::optional<ReaderTheme> readerThemeFromRaw(std::int64_t raw);

ReaderColor backgroundColor(ReaderTheme theme);
ReaderColor textColor(ReaderTheme theme);
// "reader.theme." and the case name.
std::string_view titleKey(ReaderTheme theme);

} // namespace reader
