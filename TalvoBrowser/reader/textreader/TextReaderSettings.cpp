/*
 * Reads the shared reader settings out of the user defaults, derives the look of a page from them,
 * and repairs what is stored. Reading applies no ranges: it fills in missing keys and keeps raw
 * numbers, which the accessors turn into enum values with a fallback for unknown ones. Normalizing
 * first runs the appearance migration and then writes corrected values back, so the migration
 * compares what the reader really had stored.
 */
#include "reader/textreader/TextReaderSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace reader {

namespace {

using Keys = TextReaderSettingKeys;

// Both the key check and the clamping loop walk this list, so a ranged number added here gets
// both. The auto-page speed has a plain key without a range and is listed with the other keys
// instead.
constexpr std::array numberSettings{Keys::fontSize, Keys::lineHeight, Keys::letterSpacing, Keys::pageMargin,
                                    Keys::brightness};

// An appearance as the migration compares it.
struct Appearance {
  // The appearances below are filled by position, so the order of these fields must match their
  // initializers.
  double fontSize;
  double lineHeight;
  double letterSpacing;
  double pageMargin;
  double brightness;
  bool followsSystemBrightness;
  std::int64_t theme;
  std::int64_t texture;
};

// These eight values equal the fallbacks used by TextReaderSettings::read, so a store with no
// appearance keys looks the same as one these were written to.
constexpr Appearance currentDefaults{25, 1.87, 1.6, 16, 0.31, true, 1, -1};
// The earlier sets serve only as patterns to recognize. Changing a number here would leave stores
// that hold the old one unmigrated.
constexpr Appearance earlierSetA{20, 1.45, 0, 22, 0.8, true, 4, 1};
constexpr Appearance earlierSetB{19, 2.23, 0.5, 20, 0.31, false, 4, -1};
// Absorbs small floating-point differences: a line height of 1.45005 still matches 1.45, while
// 1.452 does not.
constexpr double matchTolerance = 0.0001;
constexpr std::int64_t nightThemeRawValue = 5;

bool close(double a, double b) { return std::fabs(a - b) < matchTolerance; }

// All eight values must agree. A reader who changed just the font size from 20 to 21 no longer
// matches and keeps the whole appearance.
bool matches(const TextReaderSettings& stored, const Appearance& set) {
  return close(stored.fontSize, set.fontSize) && close(stored.lineHeight, set.lineHeight) &&
         close(stored.letterSpacing, set.letterSpacing) && close(stored.pageMargin, set.pageMargin) &&
         close(stored.brightness, set.brightness) && stored.followsSystemBrightness == set.followsSystemBrightness &&
         stored.themeRawValue == set.theme && stored.backgroundTextureRawValue == set.texture;
}

} // namespace

// The comparison is by characters, not by pointer, so a key built at run time is recognized too.
// The browser's night mode key counts as well, since it changes how pages are drawn.
bool TextReaderSettingKeys::isReaderSettingKey(std::string_view key) {
  for (const auto& number : numberSettings)
    if (key == number.key) return true;
  constexpr std::array others{autoPageSpeed,      theme,          backgroundTexture, followsSystemBrightness,
                              appearanceDefaultsVersion, traditionalChinese, fontFamily, pageTurnMode,
                              autoPageMode,       operationGuideSeen, nightMode};
  for (const char* other : others)
    if (key == other) return true;
  return false;
}

TextReaderSettings TextReaderSettings::read(const runtime::UserDefaults& defaults) {
  TextReaderSettings s;
  s.fontSize = defaults.doubleValue(Keys::fontSize.key, Keys::fontSize.fallback);
  s.lineHeight = defaults.doubleValue(Keys::lineHeight.key, Keys::lineHeight.fallback);
  s.letterSpacing = defaults.doubleValue(Keys::letterSpacing.key, Keys::letterSpacing.fallback);
  s.pageMargin = defaults.doubleValue(Keys::pageMargin.key, Keys::pageMargin.fallback);
  s.brightness = defaults.doubleValue(Keys::brightness.key, Keys::brightness.fallback);
  s.autoPageSpeed = defaults.doubleValue(Keys::autoPageSpeed, defaultAutoPageSpeed);
  s.themeRawValue = defaults.integerValue(Keys::theme, defaultTheme);
  s.backgroundTextureRawValue = defaults.integerValue(Keys::backgroundTexture, defaultBackgroundTexture);
  s.pageTurnModeRawValue = defaults.integerValue(Keys::pageTurnMode, defaultPageTurnMode);
  s.autoPageModeRawValue = defaults.integerValue(Keys::autoPageMode, defaultAutoPageMode);
  // A store that was never migrated has no version and reads as 0, which lets the migration run.
  s.appearanceDefaultsVersion = defaults.integerValue(Keys::appearanceDefaultsVersion, 0);
  s.isNightModeEnabled = defaults.boolValue(Keys::nightMode, false);
  s.followsSystemBrightness = defaults.boolValue(Keys::followsSystemBrightness, true);
  s.usesTraditionalChinese = defaults.boolValue(Keys::traditionalChinese, false);
  s.operationGuideSeen = defaults.boolValue(Keys::operationGuideSeen, false);
  s.fontFamilyRawValue = defaults.stringValue(Keys::fontFamily, std::string(toRaw(ReaderFontFamily::system)));
  return s;
}

ReaderBackgroundTexture TextReaderSettings::displayedBackgroundTexture() const {
  return readerBackgroundTextureFromRaw(backgroundTextureRawValue).value_or(ReaderBackgroundTexture::paper);
}

// Night mode wins over everything, then a theme that goes with the displayed texture, and only
// then the stored theme. The stored number can therefore differ from the theme shown.
ReaderTheme TextReaderSettings::displayedTheme() const {
  if (isNightModeEnabled) return ReaderTheme::night;
  if (auto matching = matchingTheme(displayedBackgroundTexture())) return *matching;
  return readerThemeFromRaw(themeRawValue).value_or(ReaderTheme::wheat);
}

ReaderColor TextReaderSettings::pageBackgroundColor() const {
  const auto texture = displayedBackgroundTexture();
  // A texture brings its own colour only outside night mode; at night the theme's background is
  // used even when a texture is stored.
  if (!isNightModeEnabled && texture != ReaderBackgroundTexture::followTheme) return fallbackColor(texture);
  return backgroundColor(displayedTheme());
}

ReaderColor TextReaderSettings::pageTextColor() const {
  // At night the texture is treated as following the theme, so its ink cannot end up on the night
  // background. A texture without an ink of its own also falls through to the theme's text colour.
  const auto texture = isNightModeEnabled ? ReaderBackgroundTexture::followTheme : displayedBackgroundTexture();
  if (auto ink = baseColor(texture)) return *ink;
  return textColor(displayedTheme());
}

ReaderPageTurnMode TextReaderSettings::pageTurnMode() const {
  return pageTurnModeFromRaw(pageTurnModeRawValue).value_or(ReaderPageTurnMode::direct);
}

ReaderFontFamily TextReaderSettings::storedFontFamily() const {
  return readerFontFamilyFromRaw(fontFamilyRawValue).value_or(ReaderFontFamily::system);
}

void applyAppearanceDefaults(runtime::UserDefaults& defaults) {
  defaults.setDouble(Keys::fontSize.key, currentDefaults.fontSize);
  defaults.setDouble(Keys::lineHeight.key, currentDefaults.lineHeight);
  defaults.setDouble(Keys::letterSpacing.key, currentDefaults.letterSpacing);
  defaults.setDouble(Keys::pageMargin.key, currentDefaults.pageMargin);
  defaults.setDouble(Keys::brightness.key, currentDefaults.brightness);
  defaults.setBool(Keys::followsSystemBrightness, currentDefaults.followsSystemBrightness);
  defaults.setInteger(Keys::theme, currentDefaults.theme);
  defaults.setInteger(Keys::backgroundTexture, currentDefaults.texture);
}

void migrateAppearanceDefaults(runtime::UserDefaults& defaults) {
  // Versions 0 and 1 go on to the comparison; 2 and above stop here.
  if (defaults.integerValue(Keys::appearanceDefaultsVersion, 0) > 1) return;
  // Written first: the comparison runs once per store, whatever it finds.
  defaults.setInteger(Keys::appearanceDefaultsVersion, TextReaderSettings::currentAppearanceDefaultsVersion);
  const auto stored = TextReaderSettings::read(defaults);
  // For example, size 20, line height 1.45 and the rest of the first set become size 25, line
  // height 1.87 and the rest of the current defaults. Any other appearance stays as it is.
  if (matches(stored, earlierSetA) || matches(stored, earlierSetB)) applyAppearanceDefaults(defaults);
}

void normalizeReaderSettings(runtime::UserDefaults& defaults) {
  migrateAppearanceDefaults(defaults);
  for (const auto& number : numberSettings) {
    const double stored = defaults.doubleValue(number.key, number.fallback);
    // A font size of 50 becomes 42 and one of 10 becomes 12. The finite check comes first because
    // clamping would let NaN through and turn infinity into a limit instead of the fallback. A
    // missing key is written too, with its fallback.
    defaults.setDouble(number.key,
                       std::isfinite(stored) ? std::clamp(stored, number.minimum, number.maximum) : number.fallback);
  }
  // Read only now, so the checks below see a theme and texture the migration may just have
  // replaced.
  const auto stored = TextReaderSettings::read(defaults);
  // Night is kept as a flag, not as a theme: a stored 5 becomes theme 1 with night mode on, so the
  // reader still sees night.
  if (stored.themeRawValue == nightThemeRawValue) {
    defaults.setInteger(Keys::theme, TextReaderSettings::defaultTheme);
    defaults.setBool(Keys::nightMode, true);
  } else if (!readerThemeFromRaw(stored.themeRawValue)) {
    defaults.setInteger(Keys::theme, TextReaderSettings::defaultTheme);
  }
  // The remaining checks replace only values that match no known choice; valid ones are not
  // rewritten.
  if (!readerBackgroundTextureFromRaw(stored.backgroundTextureRawValue))
    defaults.setInteger(Keys::backgroundTexture, TextReaderSettings::defaultBackgroundTexture);
  if (!readerFontFamilyFromRaw(stored.fontFamilyRawValue))
    defaults.setString(Keys::fontFamily, toRaw(ReaderFontFamily::system));
  if (!pageTurnModeFromRaw(stored.pageTurnModeRawValue))
    defaults.setInteger(Keys::pageTurnMode, TextReaderSettings::defaultPageTurnMode);
}

} // namespace reader
