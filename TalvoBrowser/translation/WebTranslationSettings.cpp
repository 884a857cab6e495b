/*
 * Converts translation settings between their in-memory types and the text used for storage and
 * display. Per-domain preferences travel as one JSON object: saveMap encodes the map into user
 * defaults and loadMap decodes it again. Decoding is all or nothing, so a single bad entry makes
 * the stored text unreadable as a whole; loadMap then backs the raw text up and starts from an
 * empty map. The language table is one shared constant list, which the lookups return references
 * into.
 */
#include "translation/WebTranslationSettings.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>

#include <memory>
#include <unicode/unistr.h>

#include "runtime/UserDefaults.h"

#include <nlohmann/json.hpp>

// These names are written to storage by encodeDomainMap, so renaming one makes maps saved earlier
// fail to decode.
std::string_view toRaw(WebTranslationEngine engine) {
  switch (engine) {
  case WebTranslationEngine::builtIn: return "builtIn";
  case WebTranslationEngine::google: return "google";
  case WebTranslationEngine::googleInPage: return "googleInPage";
  }
  return "builtIn";
}

// Searches by comparing toRaw, which keeps both directions in step. The match is exact: "google"
// is found, "Google" is not.
std::optional<WebTranslationEngine> translationEngineFromRaw(std::string_view raw) {
  for (auto engine : allTranslationEngines)
    if (toRaw(engine) == raw) return engine;
  return std::nullopt;
}

const std::vector<WebTranslationLanguage>& WebTranslationLanguage::all() {
  // Built once on first use and then shared. The order matters: the first entry is what named
  // falls back to.
  static const std::vector<WebTranslationLanguage> languages{
      {"zh-CN", "简体中文", "简体中文"}, {"zh-TW", "繁體中文", "繁体中文"}, {"en", "English", "英语"},
      {"ja", "日本語", "日语"},          {"ko", "한국어", "韩语"},          {"de", "Deutsch", "德语"},
      {"fr", "Français", "法语"},        {"es", "Español", "西班牙语"},     {"ru", "Русский", "俄语"},
      {"pt", "Português", "葡萄牙语"},   {"it", "Italiano", "意大利语"},    {"ar", "العربية", "阿拉伯语"},
  };
  return languages;
}

std::string WebTranslationLanguage::nameIn(std::string_view appLanguageTag) const {
  // Any Chinese app language, "zh-Hant" included, gets the simplified-script name from the table.
  if (appLanguageTag.starts_with("zh")) return chineseName;
  // The two Chinese targets are named by their script, as their own names do.
  const std::string shown = code == "zh-CN" ? "zh-Hans" : code == "zh-TW" ? "zh-Hant" : code;
  UErrorCode status = U_ZERO_ERROR;
  // Both calls share one status. ICU functions do nothing once it holds a failure, so a single
  // check afterwards covers either tag being malformed.
  const auto in = icu::Locale::forLanguageTag(std::string(appLanguageTag), status);
  const auto language = icu::Locale::forLanguageTag(shown, status);
  if (U_FAILURE(status)) return nativeName;
  // Dialect names: "Simplified Chinese", not "Chinese (Simplified)".
  std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(in, ULDN_DIALECT_NAMES));
  icu::UnicodeString name;
  // Without a names object the string stays empty, and the native name is returned below.
  if (names) names->localeDisplayName(language, name);
  std::string text;
  name.toUTF8String(text);
  return text.empty() ? nativeName : text;
}

// Does not fail: an unknown code such as "xx" gives the first entry, zh-CN. The reference points
// into the static table, so callers may keep it.
const WebTranslationLanguage& WebTranslationLanguage::named(std::string_view code) {
  const auto& languages = all();
  for (const auto& language : languages)
    if (language.code == code) return language;
  return languages.front();
}

namespace {

// A member that is absent or null leaves the field absent; any other type fails the whole map.
template <typename Read>
bool readOptional(const nlohmann::json& object, const char* key, Read read) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  return read(*found);
}

std::optional<WebTranslationDomainPreferences> decodePreferences(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  WebTranslationDomainPreferences preferences;
  // The reads are chained with &&, so the first member of a wrong type stops the rest and rejects
  // the entry.
  const bool ok = readOptional(object, "isEnabled",
                               [&](const nlohmann::json& value) {
                                 if (!value.is_boolean()) return false;
                                 preferences.isEnabled = value.get<bool>();
                                 return true;
                               }) &&
                  readOptional(object, "engine",
                               [&](const nlohmann::json& value) {
                                 if (!value.is_string()) return false;
                                 // A string that names no known engine is treated like a wrong
                                 // type, not like an absent member.
                                 preferences.engine = translationEngineFromRaw(value.get_ref<const std::string&>());
                                 return preferences.engine.has_value();
                               }) &&
                  readOptional(object, "languageCode", [&](const nlohmann::json& value) {
                    if (!value.is_string()) return false;
                    // Any string is accepted here without a look at the language table.
                    preferences.languageCode = value.get<std::string>();
                    return true;
                  });
  if (!ok) return std::nullopt;
  return preferences;
}

} // namespace

std::optional<WebTranslationDomainMap> decodeDomainMap(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  // A parse failure gives a discarded value, which is not an object either, so this one test
  // covers broken JSON and a wrong top-level type.
  if (!json.is_object()) return std::nullopt;
  WebTranslationDomainMap map;
  for (const auto& [key, value] : json.items()) {
    auto preferences = decodePreferences(value);
    // Failing the whole map, rather than skipping the entry, is what lets loadMap keep the
    // original text before a save overwrites it.
    if (!preferences) return std::nullopt;
    // An entry with nothing set, such as {} or {"engine":null}, is valid but not stored, matching
    // what encodeDomainMap leaves out.
    if (preferences->hasValue()) map.emplace(key, std::move(*preferences));
  }
  return map;
}

std::string encodeDomainMap(const WebTranslationDomainMap& map) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, preferences] : map) {
    if (!preferences.hasValue()) continue;
    nlohmann::json entry = nlohmann::json::object();
    if (preferences.isEnabled) entry["isEnabled"] = *preferences.isEnabled;
    if (preferences.engine) entry["engine"] = std::string(toRaw(*preferences.engine));
    if (preferences.languageCode) entry["languageCode"] = *preferences.languageCode;
    json[key] = std::move(entry);
  }
  // Compact output on one line. The replace handler turns invalid UTF-8 in a key or code into
  // U+FFFD, where the default would throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WebTranslationDomainMap WebTranslationDomainPreferences::loadMap(runtime::UserDefaults& defaults) {
  const auto data = defaults.dataValue(defaultsKey);
  if (!data) return {};
  if (auto map = decodeDomainMap(*data)) return std::move(*map);
  // Keep what the user had before a later save replaces it.
  if (!defaults.contains(unreadableBackupKey)) defaults.setData(unreadableBackupKey, *data);
  return {};
}

void WebTranslationDomainPreferences::saveMap(const WebTranslationDomainMap& map, runtime::UserDefaults& defaults) {
  defaults.setData(defaultsKey, encodeDomainMap(map));
}

std::string_view titleKey(nembra::WebParagraphTranslationStyle style) {
  using Style = nembra::WebParagraphTranslationStyle;
  switch (style) {
  case Style::none: return "translation.paragraphStyle.none";
  case Style::dashedBorder: return "translation.paragraphStyle.dashedBorder";
  case Style::verticalLine: return "translation.paragraphStyle.verticalLine";
  case Style::gray: return "translation.paragraphStyle.gray";
  case Style::bold: return "translation.paragraphStyle.bold";
  }
  // Reached for a value outside the enumerators, which is shown as no style.
  return "translation.paragraphStyle.none";
}
