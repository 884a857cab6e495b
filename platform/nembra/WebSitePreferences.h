#pragma once
// Per-site display preferences and the page script that applies them.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The page scripts that apply per-site preferences over the defaults. A page
// is handed only its own site's preferences: each site's part is allowed on
// that site (the site key, its subdomains, every port, http and https) and
// blocked on a nearer site with an entry of its own; the defaults' part runs
// where no site has one. The display parts run in our own script world, so
// the page's scripts read none of them; a site's post-load JavaScript is the
// only part that runs in the page's world, on that site alone.
struct WebSitePreferencesScript {
  struct Part {
    std::string source;
    std::vector<std::string> allowList; // URL patterns; empty: every page
    std::vector<std::string> blockList;
    bool pageWorld = false;
    bool operator==(const Part&) const = default;
  };

  std::vector<Part> parts;
  // The display source of each site key, and of pages without one.
  std::map<std::string, std::string> siteDisplay;
  std::string defaultDisplay;

  static WebSitePreferencesScript source(const std::map<std::string, WebSitePreferences>& preferencesByDomain,
                                         int defaultFontScale, std::optional<WebSiteFontFamily> defaultFontFamily,
                                         std::optional<bool> defaultBoldText, int defaultFontWeight);
  // The URL patterns of a site key: the key and its subdomains (an address: itself), every port.
  static std::vector<std::string> sitePatterns(const std::string& siteKey);
  // False for an address key, which stands for itself alone.
  static bool coversSubdomains(const std::string& siteKey);
  // The display source that applies to a page on this host: its nearest site's, else the defaults'.
  const std::string& displaySourceFor(const std::optional<std::string>& host) const;
  bool empty() const { return parts.empty(); }

  bool operator==(const WebSitePreferencesScript&) const = default;
};

} // namespace nembra
