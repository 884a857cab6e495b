#pragma once
// The reading settings every reader screen and window shares: sixteen values
// in the standard user defaults, what they read as when missing or out of
// range, the values derived from them for drawing, and the one-time move of
// readers still on an earlier default appearance.
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/layout/ReaderPagePosition.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderBackgroundTexture.h"
#include "reader/screen/ReaderFontFamily.h"
#include "reader/screen/ReaderTheme.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/NightModeSetting.h"

namespace reader {

// A stored number with its range and the value it takes when not finite.
struct TextReaderNumberSetting {
  const char* key;
  double fallback;
  double minimum;
  double maximum;
};

struct TextReaderSettingKeys {
  static constexpr TextReaderNumberSetting fontSize{"talvo.reader.font-size.v1", 25, 12, 42};
  static constexpr TextReaderNumberSetting lineHeight{"talvo.reader.line-height.v1", 1.87, 1.2, 3};
  static constexpr TextReaderNumberSetting letterSpacing{"talvo.reader.letter-spacing.v1", 1.6, 0, 3};
  static constexpr TextReaderNumberSetting pageMargin{"talvo.reader.page-margin.v1", 16, 8, 36};
  static constexpr TextReaderNumberSetting brightness{"talvo.reader.brightness.v1", 0.31, 0.2, 1};
  static constexpr const char* autoPageSpeed = "talvo.reader.auto-page-speed.v1";
  static constexpr const char* theme = "talvo.reader.theme.v1";
  static constexpr const char* backgroundTexture = "talvo.reader.background-texture.v1";
  static constexpr const char* followsSystemBrightness = "talvo.reader.follow-system-brightness.v1";
  static constexpr const char* appearanceDefaultsVersion = "talvo.reader.appearance-defaults-version.v1";
  static constexpr const char* traditionalChinese = "talvo.reader.traditional-chinese.v1";
  static constexpr const char* fontFamily = "talvo.reader.font-family.v1";
  static constexpr const char* pageTurnMode = "talvo.reader.page-turn-mode.v1";
  static constexpr const char* autoPageMode = "talvo.reader.auto-page-mode.v1";
  static constexpr const char* operationGuideSeen = "talvo.reader.operation-guide-seen.v1";
  // The browser's night mode.
  static constexpr const char* nightMode = NightModeSetting::defaultsKey;

  // One of the keys above.
  static bool isReaderSettingKey(std::string_view key);
};

struct TextReaderSettings {
  static constexpr double defaultAutoPageSpeed = 5;
  static constexpr std::int64_t defaultTheme = 1;              // paper
  static constexpr std::int64_t defaultBackgroundTexture = -1; // follow the theme
  static constexpr std::int64_t defaultPageTurnMode = 0;       // direct
  static constexpr std::int64_t defaultAutoPageMode = 1;       // cover
  static constexpr std::int64_t currentAppearanceDefaultsVersion = 2;
  // A font's point size on the page is this multiple of the stored size.
  static constexpr double fontSizeFactor = 7.0 / 6.0;

  double fontSize = TextReaderSettingKeys::fontSize.fallback;
  double lineHeight = TextReaderSettingKeys::lineHeight.fallback;
  double letterSpacing = TextReaderSettingKeys::letterSpacing.fallback;
  double pageMargin = TextReaderSettingKeys::pageMargin.fallback;
  double brightness = TextReaderSettingKeys::brightness.fallback;
  double autoPageSpeed = defaultAutoPageSpeed;
  std::int64_t themeRawValue = defaultTheme;
  std::int64_t backgroundTextureRawValue = defaultBackgroundTexture;
  std::int64_t pageTurnModeRawValue = defaultPageTurnMode;
  std::int64_t autoPageModeRawValue = defaultAutoPageMode;
  std::int64_t appearanceDefaultsVersion = 0;
  bool isNightModeEnabled = false;
  bool followsSystemBrightness = true;
  bool usesTraditionalChinese = false;
  bool operationGuideSeen = false;
  std::string fontFamilyRawValue = "system";

  static TextReaderSettings read(const runtime::UserDefaults& defaults);

  // Read as the screen draws them: an unknown raw value reads as its default look.
  ReaderBackgroundTexture displayedBackgroundTexture() const;
  ReaderTheme displayedTheme() const;
  ReaderColor pageBackgroundColor() const;
  ReaderColor pageTextColor() const;
  ReaderPageTurnMode pageTurnMode() const;
  ReaderFontFamily storedFontFamily() const;
  // Points of the page font at a desktop text scale (1 at 96 dpi).
  double effectiveFontSize(double textScale) const { return fontSize * fontSizeFactor * textScale; }

  bool operator==(const TextReaderSettings&) const = default;
};

// Writes the current default appearance (eight values; night mode untouched).
void applyAppearanceDefaults(runtime::UserDefaults& defaults);
// Once per store: version 2, and the current defaults for a store still
// holding one of the two earlier default appearances.
void migrateAppearanceDefaults(runtime::UserDefaults& defaults);
// The migration, then every value into its range (run when a screen appears).
void normalizeReaderSettings(runtime::UserDefaults& defaults);

} // namespace reader
