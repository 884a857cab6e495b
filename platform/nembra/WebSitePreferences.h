#pragma once
// Per-site display preferences and the page script that applies them.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace nembra {

// The page font scale in percent that a page accepts; the font settings
// take their limits from here.
inline constexpr int minimumWebFontScale = 50;
inline constexpr int maximumWebFontScale = 300;

// custom: the font the user imported, handed to pages with the preferences script.
enum class WebSiteFontFamily {
  serif,
  sansSerif,
  monospace,
  rounded,
  custom,
  googleSerif,
  iansuiTraditionalChinese,
  minchoJapanese,
  gamjaFlowerKorean,
};

std::string toRaw(WebSiteFontFamily family);
std::optional<WebSiteFontFamily> webSiteFontFamilyFromRaw(std::string_view raw);

struct WebSitePreferences {
  std::optional<int> fontScale;
  std::optional<WebSiteFontFamily> fontFamily;
  std::optional<bool> boldText;
  std::optional<int> fontWeight;
  std::optional<bool> blackText;
  bool whiteBackground = false;
  bool invertColors = false;
  std::optional<int> viewportWidth;
  std::optional<bool> javaScriptEnabled;
  std::optional<std::string> customCSS;
  std::optional<std::string> postLoadJavaScript;

  // How many preferences this record sets.
  int overrideCount() const;

  bool operator==(const WebSitePreferences&) const = default;
};

// Unset fields are left out; the decoder rejects a field of the wrong type.
void to_json(nlohmann::json& json, const WebSitePreferences& preferences);
void from_json(const nlohmann::json& json, WebSitePreferences& preferences);

struct WebSitePreferencesScript {
  // The document-end script that applies the preferences of the page's site
  // (its host or the nearest parent domain with an entry) over the defaults.
  static std::string source(const std::map<std::string, WebSitePreferences>& preferencesByDomain, int defaultFontScale,
                            std::optional<WebSiteFontFamily> defaultFontFamily, std::optional<bool> defaultBoldText,
                            int defaultFontWeight);
};

} // namespace nembra
