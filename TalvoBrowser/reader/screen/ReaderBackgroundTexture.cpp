/*
 * Answers questions about a page background from one constant table. All accessors go through the
 * same lookup, which yields null for followTheme, and each then gives its own substitute: no
 * value, a general text key or a transparent colour. Raw values double as table indexes, so the
 * enum, the table order and the range check have to change together.
 */
#include "reader/screen/ReaderBackgroundTexture.h"

#include "language/LocalizationKey.h"

namespace reader {
namespace {

// The views point at constant text, so accessors can hand them out without copying. The ink is
// what baseColor returns.
struct TextureEntry {
  std::string_view asset;
  std::string_view title;
  std::string_view note;
  ReaderColor fallback;
  ReaderColor ink;
  ReaderTheme theme;
};

// bamboo … desert, in raw-value order; followTheme has no entry.
constexpr std::array<TextureEntry, 9> textureTable = {{
    {"reader_bg_bamboo", l10nKey("reader.background.bamboo"), l10nKey("reader.background.bambooNote"),
     ReaderColor::rgb255(238, 243, 236), ReaderColor::rgb255(32, 48, 31), ReaderTheme::green},
    {"reader_bg_paper", l10nKey("reader.background.paper"), l10nKey("reader.background.paperNote"),
     ReaderColor::rgb255(243, 239, 228), ReaderColor::rgb255(53, 43, 29), ReaderTheme::paper},
    {"reader_bg_mist_blue", l10nKey("reader.background.mistBlue"), l10nKey("reader.background.mistBlueNote"),
     ReaderColor::rgb255(226, 237, 242), ReaderColor::rgb255(30, 44, 52), ReaderTheme::blue},
    {"reader_bg_warm_paper", l10nKey("reader.background.warmPaper"), l10nKey("reader.background.warmPaperNote"),
     ReaderColor::rgb255(234, 220, 196), ReaderColor::rgb255(32, 36, 29), ReaderTheme::wheat},
    {"reader_bg_night_sky", l10nKey("reader.background.nightSky"), l10nKey("reader.background.nightSkyNote"),
     ReaderColor::rgb255(17, 23, 32), ReaderColor::rgb255(220, 225, 215), ReaderTheme::night},
    {"reader_bg_waterfall", l10nKey("reader.background.waterfall"), l10nKey("reader.background.waterfallNote"),
     ReaderColor::rgb255(231, 247, 248), ReaderColor::rgb255(27, 45, 49), ReaderTheme::blue},
    {"reader_bg_huangshan", l10nKey("reader.background.huangshan"), l10nKey("reader.background.huangshanNote"),
     ReaderColor::rgb255(243, 246, 246), ReaderColor::rgb255(32, 40, 44), ReaderTheme::mist},
    {"reader_bg_boat", l10nKey("reader.background.boat"), l10nKey("reader.background.boatNote"),
     ReaderColor::rgb255(245, 231, 243), ReaderColor::rgb255(43, 34, 48), ReaderTheme::rose},
    {"reader_bg_desert", l10nKey("reader.background.desert"), l10nKey("reader.background.desertNote"),
     ReaderColor::rgb255(245, 212, 171), ReaderColor::rgb255(53, 36, 21), ReaderTheme::sepia},
}};

// followTheme is caught first because its raw value of -1 would turn into a huge index. Other
// values index directly, so nightSky with raw value 4 reads the fifth row; there is no bounds
// check, and the value has to be one of the enumerators.
const TextureEntry* entry(ReaderBackgroundTexture texture) {
  if (texture == ReaderBackgroundTexture::followTheme) return nullptr;
  return &textureTable[static_cast<std::size_t>(toRaw(texture))];
}

} // namespace

// The range is tested on the 64-bit value before the cast, so a large number cannot be cut down to
// a valid one: 8 gives desert, 9 gives nothing, and 4294967296 gives nothing rather than bamboo.
std::optional<ReaderBackgroundTexture> readerBackgroundTextureFromRaw(std::int64_t raw) {
  if (raw < -1 || raw > 8) return std::nullopt;
  return static_cast<ReaderBackgroundTexture>(raw);
}

std::optional<std::string_view> assetName(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->asset;
  return std::nullopt;
}

std::string_view titleKey(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->title;
  return l10nKey("reader.background.followTheme");
}

std::string_view noteKey(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->note;
  return l10nKey("reader.background.followThemeNote");
}

ReaderColor fallbackColor(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->fallback;
  return ReaderColor{0, 0, 0, 0};
}

std::optional<ReaderColor> baseColor(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->ink;
  return std::nullopt;
}

// The theme does not identify the picture: mistBlue and waterfall both give blue.
std::optional<ReaderTheme> matchingTheme(ReaderBackgroundTexture texture) {
  if (const auto* e = entry(texture)) return e->theme;
  return std::nullopt;
}

} // namespace reader
