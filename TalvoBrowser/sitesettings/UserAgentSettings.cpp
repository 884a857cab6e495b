#include "sitesettings/UserAgentSettings.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "browser-model/UnicodeText.h"
#include "runtime/UserDefaults.h"

namespace {

bool isIPv4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    const auto part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

bool isTwoLevelSuffix(std::string_view suffix) {
  static const std::vector<std::string_view> suffixes = {
      "co.uk", "org.uk", "ac.uk", "gov.uk", "me.uk", "com.cn", "net.cn", "org.cn", "gov.cn", "edu.cn",
      "com.hk", "com.tw", "org.tw", "co.jp", "ne.jp", "or.jp", "ac.jp", "co.kr", "or.kr", "com.au",
      "net.au", "org.au", "edu.au", "co.nz", "org.nz", "com.br", "com.mx", "co.in", "co.za", "com.sg",
      "com.tr", "com.ar", "com.my", "co.id", "co.il", "com.ua", "com.ru", "com.vn", "co.th", "com.ph"};
  return std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end();
}

} // namespace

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
  const auto rawHost = url.lowercasedHost();
  if (!rawHost) return std::nullopt;
  std::string_view host = ostrel::text::trimmingWhiteSpace(*rawHost);
  while (!host.empty() && host.front() == '.') host.remove_prefix(1);
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  if (isIPv4(host)) return std::string(host);
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels.size() < 3) return std::string(host);
  const auto lastTwo = std::string(labels[labels.size() - 2]) + "." + std::string(labels.back());
  if (isTwoLevelSuffix(lastTwo)) return std::string(labels[labels.size() - 3]) + "." + lastTwo;
  return lastTwo;
}

std::optional<std::string> UserAgentSettings::userAgent(UserAgentMode mode, std::string_view customValue) {
  switch (mode) {
    case UserAgentMode::phone: return std::nullopt;
    case UserAgentMode::desktop: return std::string(desktopUserAgent);
    case UserAgentMode::custom: return std::string(ostrel::text::trimmingWhiteSpace(customValue));
  }
  return std::nullopt;
}

std::string UserAgentSettings::displayedUserAgent(UserAgentMode mode, std::string_view customValue) {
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
  const auto json = nlohmann::json::parse(*data, nullptr, false);
  std::map<std::string, UserAgentSiteOverride> result;
  bool readable = json.is_object();
  if (readable) {
    for (const auto& [key, value] : json.items()) {
      if (!value.is_object() || !value.contains("mode") || !value["mode"].is_string() ||
          !value.contains("customValue") || !value["customValue"].is_string()) {
        readable = false;
        break;
      }
      const auto mode = userAgentModeFromRaw(value["mode"].get<std::string>());
      if (!mode) {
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
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : overrides)
    json[key] = {{"mode", std::string(toRaw(value.mode))}, {"customValue", value.customValue}};
  defaults.setData(siteOverridesKey, json.dump());
}

void UserAgentSettings::removeSiteOverrides(runtime::UserDefaults& defaults) { defaults.remove(siteOverridesKey); }

UserAgentChoices UserAgentChoices::load(runtime::UserDefaults& defaults) {
  return UserAgentChoices{UserAgentSettings::globalUserAgent(defaults), UserAgentSettings::loadSiteOverrides(defaults)};
}

std::optional<std::string> UserAgentChoices::userAgent(const std::optional<foundation::URL>& url) const {
  if (url)
    if (const auto key = UserAgentScope::domainFor(*url))
      if (const auto it = siteOverrides.find(*key); it != siteOverrides.end())
        return UserAgentSettings::userAgent(it->second.mode, it->second.customValue);
  return global;
}

UserAgentSelection UserAgentChoices::selection(const foundation::URL& url, UserAgentMode globalMode,
                                               const std::string& globalCustomValue) const {
  const auto key = UserAgentScope::domainFor(url);
  const auto it = key ? siteOverrides.find(*key) : siteOverrides.end();
  if (it == siteOverrides.end()) return UserAgentSelection{globalMode, globalCustomValue, false};
  const bool differs = UserAgentSettings::userAgent(it->second.mode, it->second.customValue) !=
                       UserAgentSettings::userAgent(globalMode, globalCustomValue);
  return UserAgentSelection{it->second.mode, it->second.customValue, differs};
}

std::optional<std::string> UserAgentChoices::setSiteOverride(const UserAgentSiteOverride& choice,
                                                             const foundation::URL& url) {
  const auto key = UserAgentScope::domainFor(url);
  if (key) siteOverrides[*key] = choice;
  return key;
}
