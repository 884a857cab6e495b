/*
 * Turns per-site preferences into JSON and back, and builds from them the scripts that pages run.
 * source() makes one part for the defaults, then for each site key a display part and, where the
 * site has code of its own, a post-load part. URL patterns decide which pages a part reaches,
 * while displaySourceFor() finds the same display text by host name. Both ways must agree on which
 * site is nearest, so a change to the pattern rules needs a matching change in the lookup.
 */
#include "nembra/WebSitePreferences.h"

#include "nembra/PageResources.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace nembra {

namespace {
// Read in both directions, so after a name is changed here from_json rejects records saved with
// the old one.
constexpr std::pair<WebSiteFontFamily, const char*> familyNames[] = {
    {WebSiteFontFamily::serif, "serif"},       {WebSiteFontFamily::sansSerif, "sansSerif"},
    {WebSiteFontFamily::monospace, "monospace"}, {WebSiteFontFamily::rounded, "rounded"},
    {WebSiteFontFamily::custom, "custom"},     {WebSiteFontFamily::googleSerif, "googleSerif"},
    {WebSiteFontFamily::iansuiTraditionalChinese, "iansuiTraditionalChinese"},
    {WebSiteFontFamily::minchoJapanese, "minchoJapanese"},
    {WebSiteFontFamily::gamjaFlowerKorean, "gamjaFlowerKorean"},
};

// A missing key or a null leaves the field as it was; a value of another type throws with the key
// as the message.
template <typename T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& field) {
  auto found = json.find(key);
  if (found == json.end() || found->is_null()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) throw std::invalid_argument(key);
  } else if constexpr (std::is_same_v<T, int>) {
    // Tested before get, which would quietly turn 1.5 or true into 1.
    if (!found->is_number_integer()) throw std::invalid_argument(key);
  } else {
    if (!found->is_string()) throw std::invalid_argument(key);
  }
  field = found->get<T>();
}

// Unlike readOptional, a null throws here, because a plain flag has no unset state.
void readFlag(const nlohmann::json& json, const char* key, bool& field) {
  auto found = json.find(key);
  if (found == json.end()) return;
  if (!found->is_boolean()) throw std::invalid_argument(key);
  field = found->get<bool>();
}
} // namespace

std::string toRaw(WebSiteFontFamily family) {
  for (const auto& [value, name] : familyNames)
    if (value == family) return name;
  // Reached only by a value that the table lacks, such as a family added to the enum alone.
  return "serif";
}

std::optional<WebSiteFontFamily> webSiteFontFamilyFromRaw(std::string_view raw) {
  for (const auto& [value, name] : familyNames)
    if (raw == name) return value;
  return std::nullopt;
}

// An optional counts once it holds a value, even false or an empty string, but the two plain flags
// count only when true. With fontScale 100, boldText false and invertColors true the result is 3.
int WebSitePreferences::overrideCount() const {
  return int(fontScale.has_value()) + int(fontFamily.has_value()) + int(boldText.has_value()) +
         int(fontWeight.has_value()) + int(blackText.has_value()) + int(whiteBackground) + int(invertColors) +
         int(viewportWidth.has_value()) + int(javaScriptEnabled.has_value()) + int(customCSS.has_value()) +
         int(postLoadJavaScript.has_value());
}

void to_json(nlohmann::json& json, const WebSitePreferences& p) {
  json = nlohmann::json::object();
  if (p.fontScale) json["fontScale"] = *p.fontScale;
  if (p.fontFamily) json["fontFamily"] = toRaw(*p.fontFamily);
  if (p.boldText) json["boldText"] = *p.boldText;
  if (p.fontWeight) json["fontWeight"] = *p.fontWeight;
  if (p.blackText) json["blackText"] = *p.blackText;
  // The two flags are written even when false, so a record with nothing set still yields an object
  // with two keys.
  json["whiteBackground"] = p.whiteBackground;
  json["invertColors"] = p.invertColors;
  if (p.viewportWidth) json["viewportWidth"] = *p.viewportWidth;
  if (p.javaScriptEnabled) json["javaScriptEnabled"] = *p.javaScriptEnabled;
  if (p.customCSS) json["customCSS"] = *p.customCSS;
  if (p.postLoadJavaScript) json["postLoadJavaScript"] = *p.postLoadJavaScript;
}

void from_json(const nlohmann::json& json, WebSitePreferences& p) {
  if (!json.is_object()) throw std::invalid_argument("site preferences must be an object");
  // Starts from an empty record, so keys absent from the JSON end up unset instead of keeping what
  // p held before.
  p = WebSitePreferences{};
  readOptional(json, "fontScale", p.fontScale);
  std::optional<std::string> family;
  readOptional(json, "fontFamily", family);
  if (family) {
    p.fontFamily = webSiteFontFamilyFromRaw(*family);
    // An unknown name is an error, not a silent fall back to the default font.
    if (!p.fontFamily) throw std::invalid_argument("fontFamily");
  }
  readOptional(json, "boldText", p.boldText);
  readOptional(json, "fontWeight", p.fontWeight);
  readOptional(json, "blackText", p.blackText);
  readFlag(json, "whiteBackground", p.whiteBackground);
  readFlag(json, "invertColors", p.invertColors);
  readOptional(json, "viewportWidth", p.viewportWidth);
  readOptional(json, "javaScriptEnabled", p.javaScriptEnabled);
  readOptional(json, "customCSS", p.customCSS);
  readOptional(json, "postLoadJavaScript", p.postLoadJavaScript);
}

namespace {

bool isAddressKey(const std::string& key) {
  if (key.find(':') != std::string::npos) return true;
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Escapes all non-ASCII characters and replaces invalid UTF-8, where a plain dump would throw on a
// broken byte in a stored string.
std::string dumped(const nlohmann::json& json) {
  return json.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The resource is a function expression; its argument is the one site's preferences and the defaults.
std::string displaySource(const nlohmann::json& site, const nlohmann::json& defaults) {
  return pageResource("site-preferences.js") + "(" + dumped({{"site", site}, {"defaults", defaults}}) + ");";
}

// The site's own script, after the page's load, in the page's world.
std::string postLoadSource(const std::string& code) {
  // The code gets a line to itself, so a closing // comment in it cannot swallow the brace that
  // follows. When the document is already complete it runs at once, since the load event will not
  // come again.
  return "(function () {\n  const run = () => {\n    try {\n      (function () {\n" + code +
         "\n      }).call(window);\n    } catch (error) {\n      console.error(error);\n    }\n  };\n"
         "  if (document.readyState === 'complete') run(); else window.addEventListener('load', run, { once: true });\n"
         "})();";
}

} // namespace

bool WebSitePreferencesScript::coversSubdomains(const std::string& key) { return !isAddressKey(key); }

std::vector<std::string> WebSitePreferencesScript::sitePatterns(const std::string& key) {
  if (isAddressKey(key)) {
    const auto host = key.find(':') != std::string::npos ? "[" + key + "]" : key;
    return {"*://" + host + "/*"};
  }
  // "*.name" also matches the name itself; a pattern's host matches on every port.
  return {"*://*." + key + "/*"};
}

WebSitePreferencesScript
WebSitePreferencesScript::source(const std::map<std::string, WebSitePreferences>& preferencesByDomain,
                                 int defaultFontScale, std::optional<WebSiteFontFamily> defaultFontFamily,
                                 std::optional<bool> defaultBoldText, int defaultFontWeight) {
  nlohmann::json defaults = {{"fontScale", defaultFontScale}, {"fontWeight", defaultFontWeight}};
  if (defaultFontFamily) defaults["fontFamily"] = toRaw(*defaultFontFamily);
  if (defaultBoldText) defaults["boldText"] = *defaultBoldText;
  WebSitePreferencesScript script;
  script.defaultDisplay = displaySource(nlohmann::json::object(), defaults);
  // The empty allow list lets this part in everywhere; the loop below then blocks it on each site
  // that has an entry.
  Part defaultsPart{script.defaultDisplay, {}, {}, false};
  for (const auto& [key, preferences] : preferencesByDomain) {
    const auto patterns = sitePatterns(key);
    defaultsPart.blockList.insert(defaultsPart.blockList.end(), patterns.begin(), patterns.end());
    // A nearer site with preferences of its own takes its pages.
    std::vector<std::string> nearer;
    // For "example.com" this collects "news.example.com" but not "myexample.com", because the dot
    // is part of the compared ending.
    if (!isAddressKey(key)) {
      for (const auto& [other, unused] : preferencesByDomain)
        if (other.size() > key.size() && other.ends_with("." + key)) {
          const auto otherPatterns = sitePatterns(other);
          nearer.insert(nearer.end(), otherPatterns.begin(), otherPatterns.end());
        }
    }
    nlohmann::json site = preferences;
    // The site's own code stays out of the display source and travels only in the page-world part
    // below.
    site.erase("postLoadJavaScript");
    auto display = displaySource(site, defaults);
    script.parts.push_back({display, patterns, nearer, false});
    script.siteDisplay.emplace(key, std::move(display));
    // Shares the block list of the display part, so a nearer site stops the wider site's code even
    // when it has none of its own.
    if (preferences.postLoadJavaScript && !preferences.postLoadJavaScript->empty())
      script.parts.push_back({postLoadSource(*preferences.postLoadJavaScript), patterns, nearer, true});
  }
  // Added last because its block list is complete only after the loop, yet placed first in the
  // list.
  script.parts.insert(script.parts.begin(), std::move(defaultsPart));
  return script;
}

// Tries the full name, then drops labels from the left: "a.example.com", "example.com", "com",
// then the defaults. Keys must be in lower case to be found. The returned reference points into
// this object.
const std::string& WebSitePreferencesScript::displaySourceFor(const std::optional<std::string>& host) const {
  if (!host) return defaultDisplay;
  std::string name = *host;
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!name.empty()) {
    if (const auto found = siteDisplay.find(name); found != siteDisplay.end()) return found->second;
    const auto dot = name.find('.');
    if (dot == std::string::npos || isAddressKey(*host)) break;
    name = name.substr(dot + 1);
  }
  return defaultDisplay;
}

} // namespace nembra
