#pragma once
// Global page font settings in the user defaults.
#include <optional>
#include <string>

#include "nembra/WebSitePreferences.h"

struct WebFontSettings {
  static constexpr const char* scaleKey = "talvo.web-font-scale";
  static constexpr const char* familyKey = "talvo.web-font-family";
  static constexpr const char* boldWeightKey = "talvo.web-font-bold-weight";
  static constexpr const char* boldEnabledKey = "talvo.web-font-bold-enabled";
  static constexpr int minimumScale = nembra::minimumWebFontScale;
  static constexpr int maximumScale = nembra::maximumWebFontScale;
  static constexpr int defaultScale = 100;
  // One step of the text-size buttons and keys.
  static constexpr int scaleStep = 10;

  // The scale after the given number of steps up (negative: down), kept within the limits.
  static int steppedScale(int current, int steps);

  // 0 or absent gives 100; otherwise limited to 50...300.
  static int scale();
  static std::optional<nembra::WebSiteFontFamily> family();
  static int boldWeight();
  static void setScale(int percent);
  // None removes the key (the page's own fonts).
  static void setFamily(std::optional<nembra::WebSiteFontFamily> family);
  static void setBoldWeight(int weight);
  static bool boldEnabled();
  static void setBoldEnabled(bool enabled);
  // 0 gives 700; otherwise the nearest of 500...900 in steps of 100, ties to the lower.
  static int snappedBoldWeight(int weight);
};

// The window's global page font, as pages receive it.
struct GlobalWebFont {
  int scale = 100;
  std::optional<nembra::WebSiteFontFamily> family;
  bool boldEnabled = false;
  int boldWeight = 700;
  bool operator==(const GlobalWebFont&) const = default;

  static GlobalWebFont stored();
};
