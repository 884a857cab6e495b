/*
 * Keeps display choices per site in a map and stores the whole map as one JSON object. Lookups and
 * changes first reduce the address to its site key, so addresses sharing a key share one entry.
 * Changes stay in memory until save is called.
 */
#include "sitesettings/SitePreferencesState.h"

#include <nlohmann/json.hpp>

#include "runtime/UserDefaults.h"
#include "sitesettings/UserAgentSettings.h"

SitePreferencesState SitePreferencesState::load(runtime::UserDefaults& defaults) {
  const auto data = defaults.dataValue(defaultsKey);
  if (!data) return {};
  try {
    const auto json = nlohmann::json::parse(*data);
    if (json.is_object()) return SitePreferencesState{json.get<std::map<std::string, nembra::WebSitePreferences>>()};
  } catch (const std::exception&) {
  }
  // Malformed JSON, a non-object and an entry that fails to convert all end up here; an existing
  // backup is left alone, so the first unreadable value survives.
  if (!defaults.contains(unreadableBackupKey)) defaults.setData(unreadableBackupKey, *data);
  return {};
}

void SitePreferencesState::save(runtime::UserDefaults& defaults) const {
  defaults.setData(defaultsKey, nlohmann::json(bySite).dump(), runtime::StoredData::sitePreferences);
}

nembra::WebSitePreferences SitePreferencesState::preferences(const foundation::URL& url) const {
  if (const auto key = UserAgentScope::domainFor(url))
    if (const auto it = bySite.find(*key); it != bySite.end()) return it->second;
  return {};
}

bool SitePreferencesState::set(const nembra::WebSitePreferences& preferences, const foundation::URL& url) {
  const auto key = UserAgentScope::domainFor(url);
  if (!key) return false;
  if (preferences.overrideCount() > 0) bySite[*key] = preferences;
  else bySite.erase(*key);
  return true;
}

void SitePreferencesState::clearFontScales() {
  for (auto it = bySite.begin(); it != bySite.end();) {
    it->second.fontScale.reset();
    // erase returns the following entry, so the loop never advances a removed iterator.
    it = it->second.overrideCount() == 0 ? bySite.erase(it) : std::next(it);
  }
}

nembra::WebSitePreferences SitePreferencesState::effective(const foundation::URL& url, const GlobalWebFont& font) const {
  auto result = preferences(url);
  if (!result.fontScale) result.fontScale = font.scale;
  if (!result.fontFamily) result.fontFamily = font.family;
  // A site's own false counts as set, so the global switch does not override it.
  if (!result.boldText && font.boldEnabled) result.boldText = true;
  if (!result.fontWeight) result.fontWeight = font.boldWeight;
  return result;
}
