/*
 * Turns a mode and a custom text into the agent a page is given, where none means the web view
 * keeps its own. The global choice comes from two defaults keys, the overrides from one JSON
 * object keyed by site. UserAgentChoices holds both and looks for the site's override before using
 * the global agent. Setting an override changes only the map in memory; saveSiteOverrides has to
 * be called to keep it.
 */
#include "sitesettings/UserAgentSettings.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "browser-model/UnicodeText.h"
#include "runtime/SiteKey.h"
#include "runtime/UserDefaults.h"

std::string_view toRaw(UserAgentMode mode) {
  switch (mode) {
    case UserAgentMode::phone: return "phone";
    case UserAgentMode::desktop: return "desktop";
    case UserAgentMode::custom: return "custom";
  }
  return "desktop";
}

const char* titleKey(UserAgentMode mode) {
  switch (mode) {
    case UserAgentMode::phone: return "userAgent.phone";
    case UserAgentMode::desktop: return "userAgent.desktop";
    case UserAgentMode::custom: return "userAgent.custom";
  }
  return "userAgent.desktop";
}

std::optional<UserAgentMode> userAgentModeFromRaw(std::string_view raw) {
  if (raw == "phone") return UserAgentMode::phone;
  if (raw == "desktop") return UserAgentMode::desktop;
  if (raw == "custom") return UserAgentMode::custom;
  return std::nullopt;
}

std::optional<std::string> UserAgentScope::domainFor(const foundation::URL& url) {
  const auto host = url.host();
  return host ? runtime::siteKeyOfHost(*host) : std::nullopt;
}

std::optional<std::string> UserAgentSettings::userAgent(UserAgentMode mode, std::string_view customValue) {
  switch (mode) {
    case UserAgentMode::phone: return std::nullopt;
    case UserAgentMode::desktop: return std::string(desktopUserAgent);
    // Blank custom text gives an empty string, which is still a value and so differs from the none
    // of phone mode.
    case UserAgentMode::custom: return std::string(ostrel::text::trimmingWhiteSpace(customValue));
  }
  return std::nullopt;
}

std::string UserAgentSettings::displayedUserAgent(UserAgentMode mode, std::string_view customValue) {
  // Phone is answered first because userAgent gives none for it, which would be shown as empty
  // text.
  if (mode == UserAgentMode::phone) return phoneUserAgent;
  return userAgent(mode, customValue).value_or(std::string());
}

UserAgentMode UserAgentSettings::storedMode(const runtime::UserDefaults& defaults) {
  return userAgentModeFromRaw(defaults.stringValue(modeKey)).value_or(UserAgentMode::desktop);
}

std::optional<std::string> UserAgentSettings::globalUserAgent(const runtime::UserDefaults& defaults) {
  const auto mode = userAgentModeFromRaw(defaults.stringValue(modeKey)).value_or(UserAgentMode::desktop);
  return userAgent(mode, defaults.stringValue(customKey));
}

std::map<std::string, UserAgentSiteOverride> UserAgentSettings::loadSiteOverrides(runtime::UserDefaults& defaults) {
  const auto data = defaults.dataValue(siteOverridesKey);
  if (!data) return {};
  // With exceptions turned off, malformed text gives a discarded value that is not an object, so
  // it takes the same backup path as a wrong shape.
  const auto json = nlohmann::json::parse(*data, nullptr, false);
  std::map<std::string, UserAgentSiteOverride> result;
  bool readable = json.is_object();
  if (readable) {
    for (const auto& [key, value] : json.items()) {
      // The order matters: indexing a const object with a missing key is undefined, so contains
      // comes before each lookup, and the string checks keep the get calls below from throwing.
      if (!value.is_object() || !value.contains("mode") || !value["mode"].is_string() ||
          !value.contains("customValue") || !value["customValue"].is_string()) {
        readable = false;
        break;
      }
      const auto mode = userAgentModeFromRaw(value["mode"].get<std::string>());
      if (!mode) {
        // One bad entry rejects the whole list: a valid "phone" site next to one with mode
        // "tablet" loads as no overrides, and the raw data goes to the backup.
        readable = false;
        break;
      }
      result[key] = UserAgentSiteOverride{*mode, value["customValue"].get<std::string>()};
    }
  }
  if (readable) return result;
  // Keep what the user had before a later save replaces it.
  if (!defaults.contains(siteOverridesBackupKey)) defaults.setData(siteOverridesBackupKey, *data);
  return {};
}

void UserAgentSettings::saveSiteOverrides(const std::map<std::string, UserAgentSiteOverride>& overrides,
                                          runtime::UserDefaults& defaults) {
  // Starting from an object makes an empty map save as {}; a null would be taken as unreadable on
  // the next load.
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : overrides)
    json[key] = {{"mode", std::string(toRaw(value.mode))}, {"customValue", value.customValue}};
  defaults.setData(siteOverridesKey, json.dump(), runtime::StoredData::sitePreferences);
}

// The backup key stays; the next load finds no data and gives an empty map.
void UserAgentSettings::removeSiteOverrides(runtime::UserDefaults& defaults) { defaults.remove(siteOverridesKey); }

UserAgentChoices UserAgentChoices::load(runtime::UserDefaults& defaults) {
  return UserAgentChoices{UserAgentSettings::globalUserAgent(defaults), UserAgentSettings::loadSiteOverrides(defaults)};
}

std::optional<std::string> UserAgentChoices::userAgent(const std::optional<foundation::URL>& url) const {
  // A phone override returns none from here and does not fall through to the global agent.
  if (url)
    if (const auto key = UserAgentScope::domainFor(*url))
      if (const auto it = siteOverrides.find(*key); it != siteOverrides.end())
        return UserAgentSettings::userAgent(it->second.mode, it->second.customValue);
  return global;
}

UserAgentSelection UserAgentChoices::selection(const foundation::URL& url, UserAgentMode globalMode,
                                               const std::string& globalCustomValue) const {
  const auto key = UserAgentScope::domainFor(url);
  // An address without a key gets the end iterator, so the test below covers both cases.
  const auto it = key ? siteOverrides.find(*key) : siteOverrides.end();
  if (it == siteOverrides.end()) return UserAgentSelection{globalMode, globalCustomValue, false};
  // Compares the resulting agents, not the modes: a custom text equal to desktopUserAgent does not
  // differ from a global desktop mode.
  const bool differs = UserAgentSettings::userAgent(it->second.mode, it->second.customValue) !=
                       UserAgentSettings::userAgent(globalMode, globalCustomValue);
  return UserAgentSelection{it->second.mode, it->second.customValue, differs};
}

std::optional<std::string> UserAgentChoices::setSiteOverride(const UserAgentSiteOverride& choice,
                                                             const foundation::URL& url) {
  const auto key = UserAgentScope::domainFor(url);
  // Stored even when it equals the global choice, so the site keeps it if the global one changes
  // later.
  if (key) siteOverrides[*key] = choice;
  return key;
}
