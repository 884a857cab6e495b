#include "nembra/WebSitePreferences.h"

#include "nembra/PageResources.h"

#include <stdexcept>

namespace nembra {

namespace {
constexpr std::pair<WebSiteFontFamily, const char*> familyNames[] = {
    {WebSiteFontFamily::serif, "serif"},       {WebSiteFontFamily::sansSerif, "sansSerif"},
    {WebSiteFontFamily::monospace, "monospace"}, {WebSiteFontFamily::rounded, "rounded"},
    {WebSiteFontFamily::custom, "custom"},     {WebSiteFontFamily::googleSerif, "googleSerif"},
    {WebSiteFontFamily::iansuiTraditionalChinese, "iansuiTraditionalChinese"},
    {WebSiteFontFamily::minchoJapanese, "minchoJapanese"},
    {WebSiteFontFamily::gamjaFlowerKorean, "gamjaFlowerKorean"},
};

template <typename T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& field) {
  auto found = json.find(key);
  if (found == json.end() || found->is_null()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) throw std::invalid_argument(key);
  } else if constexpr (std::is_same_v<T, int>) {
    if (!found->is_number_integer()) throw std::invalid_argument(key);
  } else {
    if (!found->is_string()) throw std::invalid_argument(key);
  }
  field = found->get<T>();
}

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
  return "serif";
}

std::optional<WebSiteFontFamily> webSiteFontFamilyFromRaw(std::string_view raw) {
  for (const auto& [value, name] : familyNames)
    if (raw == name) return value;
  return std::nullopt;
}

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
  json["whiteBackground"] = p.whiteBackground;
  json["invertColors"] = p.invertColors;
  if (p.viewportWidth) json["viewportWidth"] = *p.viewportWidth;
  if (p.javaScriptEnabled) json["javaScriptEnabled"] = *p.javaScriptEnabled;
  if (p.customCSS) json["customCSS"] = *p.customCSS;
  if (p.postLoadJavaScript) json["postLoadJavaScript"] = *p.postLoadJavaScript;
}

void from_json(const nlohmann::json& json, WebSitePreferences& p) {
  if (!json.is_object()) throw std::invalid_argument("site preferences must be an object");
  p = WebSitePreferences{};
  readOptional(json, "fontScale", p.fontScale);
  std::optional<std::string> family;
  readOptional(json, "fontFamily", family);
  if (family) {
    p.fontFamily = webSiteFontFamilyFromRaw(*family);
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

std::string WebSitePreferencesScript::source(const std::map<std::string, WebSitePreferences>& preferencesByDomain,
                                             int defaultFontScale, std::optional<WebSiteFontFamily> defaultFontFamily,
                                             std::optional<bool> defaultBoldText, int defaultFontWeight) {
  nlohmann::json sites = nlohmann::json::object();
  for (const auto& [domain, preferences] : preferencesByDomain) sites[domain] = preferences;
  nlohmann::json defaults = {{"fontScale", defaultFontScale}, {"fontWeight", defaultFontWeight}};
  if (defaultFontFamily) defaults["fontFamily"] = toRaw(*defaultFontFamily);
  if (defaultBoldText) defaults["boldText"] = *defaultBoldText;
  const nlohmann::json config = {{"sites", sites}, {"defaults", defaults}};
  // The resource is a function expression; the configuration is its argument.
  return pageResource("site-preferences.js") + "(" + config.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
}

} // namespace nembra
