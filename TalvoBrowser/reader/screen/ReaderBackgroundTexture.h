#pragma once
// What lies under the reader's page: a plain colour following the theme, or
// one of nine pictures with their own page and ink colours. Stored by raw value.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderTheme.h"

namespace reader {

enum class ReaderBackgroundTexture {
  followTheme = -1,
  bamboo = 0,
  paper = 1,
  mistBlue = 2,
  warmPaper = 3,
  nightSky = 4,
  waterfall = 5,
  huangshan = 6,
  boat = 7,
  desert = 8,
};

inline constexpr std::array<ReaderBackgroundTexture, 10> allReaderBackgroundTextures = {
    ReaderBackgroundTexture::followTheme, ReaderBackgroundTexture::bamboo,
    ReaderBackgroundTexture::paper,       ReaderBackgroundTexture::mistBlue,
    ReaderBackgroundTexture::warmPaper,   ReaderBackgroundTexture::nightSky,
    ReaderBackgroundTexture::waterfall,   ReaderBackgroundTexture::huangshan,
    ReaderBackgroundTexture::boat,        ReaderBackgroundTexture::desert,
};

constexpr std::int64_t toRaw(ReaderBackgroundTexture texture) { return static_cast<std::int64_t>(texture); }
// −1…8; anything else is none.
std::optional<ReaderBackgroundTexture> readerBackgroundTextureFromRaw(std::int64_t raw);

// The picture's resource name ("reader_bg_…"); none for followTheme.
std::optional<std::string_view> assetName(ReaderBackgroundTexture texture);
// "reader.background.<case>" and the same with "Note".
std::string_view titleKey(ReaderBackgroundTexture texture);
std::string_view noteKey(ReaderBackgroundTexture texture);
// The solid page colour; transparent for followTheme.
ReaderColor fallbackColor(ReaderBackgroundTexture texture);
// The ink that goes with the picture; none for followTheme.
std::optional<ReaderColor> baseColor(ReaderBackgroundTexture texture);
std::optional<ReaderTheme> matchingTheme(ReaderBackgroundTexture texture);

} // namespace reader
