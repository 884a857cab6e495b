/*
 * Reads and writes the global page font settings, keeping numbers within their limits on both
 * sides, so a value stored out of range is corrected when read. Nothing is cached: each getter
 * asks the user defaults again, and GlobalWebFont::stored() gathers four such reads into one value
 * that can be compared.
 */
#include "sitesettings/WebFontSettings.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/UserDefaults.h"

int WebFontSettings::scale() {
  const auto stored = runtime::UserDefaults::standard().integerValue(scaleKey, 0);
  if (stored == 0) return defaultScale;
  return static_cast<int>(std::clamp<std::int64_t>(stored, minimumScale, maximumScale));
}

std::optional<nembra::WebSiteFontFamily> WebFontSettings::family() {
  const auto raw = runtime::UserDefaults::standard().optionalString(familyKey);
  if (!raw) return std::nullopt;
  return nembra::webSiteFontFamilyFromRaw(*raw);
}

int WebFontSettings::boldWeight() {
  const auto stored = runtime::UserDefaults::standard().integerValue(boldWeightKey, 0);
  // Limited before the cast, so a huge stored number neither changes when narrowed to int nor
  // overflows the subtractions in snappedBoldWeight. A missing key arrives as 0 and becomes 700.
  return snappedBoldWeight(static_cast<int>(std::clamp<std::int64_t>(stored, -100000, 100000)));
}

int WebFontSettings::steppedScale(int current, int steps) {
  // From 100, 3 steps give 130; from 290, 2 steps give 310, cut to 300.
  return std::clamp(current + steps * scaleStep, minimumScale, maximumScale);
}

void WebFontSettings::setScale(int percent) {
  runtime::UserDefaults::standard().setInteger(scaleKey, std::clamp(percent, minimumScale, maximumScale));
}

void WebFontSettings::setFamily(std::optional<nembra::WebSiteFontFamily> family) {
  if (family) runtime::UserDefaults::standard().setString(familyKey, nembra::toRaw(*family));
  else runtime::UserDefaults::standard().remove(familyKey);
}

void WebFontSettings::setBoldWeight(int weight) {
  runtime::UserDefaults::standard().setInteger(boldWeightKey, snappedBoldWeight(weight));
}

int WebFontSettings::snappedBoldWeight(int weight) {
  if (weight == 0) return 700;
  int best = 500;
  for (int candidate = 500; candidate <= 900; candidate += 100)
    if (std::abs(weight - candidate) < std::abs(weight - best)) best = candidate;
  return best;
}

bool WebFontSettings::boldEnabled() { return runtime::UserDefaults::standard().boolValue(boldEnabledKey, false); }

void WebFontSettings::setBoldEnabled(bool enabled) { runtime::UserDefaults::standard().setBool(boldEnabledKey, enabled); }

GlobalWebFont GlobalWebFont::stored() {
  return GlobalWebFont{WebFontSettings::scale(), WebFontSettings::family(), WebFontSettings::boldEnabled(),
                       WebFontSettings::boldWeight()};
}
