// User agents, fonts and site preferences, acceleration and night mode.
#include "panels/H5SpeedSetting.h"
#include "runtime/UserDefaults.h"
#include "sitesettings/WebFontSettings.h"
#include "workspace/BrowserWorkspace.h"

std::optional<std::string> BrowserWorkspace::userAgent(const std::optional<foundation::URL>& url) const {
  if (url)
    if (const auto key = UserAgentScope::domainFor(*url))
      if (const auto it = siteUserAgentOverrides_.find(*key); it != siteUserAgentOverrides_.end())
        return UserAgentSettings::userAgent(it->second.mode, it->second.customValue);
  return customUserAgent_;
}

UserAgentSelection BrowserWorkspace::userAgentSelection(const foundation::URL& url, UserAgentMode globalMode,
                                                        const std::string& globalCustomValue) const {
  const auto key = UserAgentScope::domainFor(url);
  const auto it = key ? siteUserAgentOverrides_.find(*key) : siteUserAgentOverrides_.end();
  if (it == siteUserAgentOverrides_.end()) return UserAgentSelection{globalMode, globalCustomValue, false};
  const bool differs = UserAgentSettings::userAgent(it->second.mode, it->second.customValue) !=
                       UserAgentSettings::userAgent(globalMode, globalCustomValue);
  return UserAgentSelection{it->second.mode, it->second.customValue, differs};
}

void BrowserWorkspace::setGlobalUserAgent(const std::optional<std::string>& agent, bool reload,
                                          bool clearingSiteOverrides) {
  customUserAgent_ = agent;
  if (clearingSiteOverrides) {
    siteUserAgentOverrides_.clear();
    runtime::UserDefaults::standard().remove(UserAgentSettings::siteOverridesKey);
  }
  for (auto& [id, page] : pages) page->setCustomUserAgent(userAgent(page->currentURL()));
  const auto tab = session_.selectedTab();
  if (reload && tab && tab->url)
    if (auto* selected = page(tab->id)) selected->reload();
}

void BrowserWorkspace::setSiteUserAgent(UserAgentMode mode, const std::string& customValue, const foundation::URL& url) {
  const auto key = UserAgentScope::domainFor(url);
  if (!key) return;
  siteUserAgentOverrides_[*key] = UserAgentSiteOverride{mode, customValue};
  UserAgentSettings::saveSiteOverrides(siteUserAgentOverrides_, runtime::UserDefaults::standard());
  for (auto& [id, page] : pages) {
    const auto& current = page->currentURL();
    if (current && UserAgentScope::domainFor(*current) == key) page->setCustomUserAgent(userAgent(current));
  }
  const auto tab = session_.selectedTab();
  if (!tab) return;
  if (auto* selected = page(tab->id))
    if (selected->currentURL() && UserAgentScope::domainFor(*selected->currentURL()) == key) selected->reload();
}

std::string BrowserWorkspace::sitePreferencesScript() const {
  return nembra::WebSitePreferencesScript::source(sitePreferences_, globalWebFontScale_, globalWebFontFamily_,
                                                  globalWebBoldEnabled_ ? std::optional(true) : std::nullopt,
                                                  globalWebBoldWeight_);
}

void BrowserWorkspace::pushSitePreferencesScript(bool reload) {
  const auto source = sitePreferencesScript();
  const auto font = customWebFontResource;
  for (auto& [id, page] : pages)
    page->setSitePreferencesScript(source, font ? std::optional(font->data) : std::nullopt,
                                   font ? std::optional(font->mimeType) : std::nullopt, reload);
}

void BrowserWorkspace::setGlobalWebFont(int scale, std::optional<nembra::WebSiteFontFamily> family) {
  const int clamped = std::clamp(scale, WebFontSettings::minimumScale, WebFontSettings::maximumScale);
  const bool scaleChanged = clamped != globalWebFontScale_;
  const bool familyChanged = family != globalWebFontFamily_;
  if (!scaleChanged && !familyChanged) return;
  globalWebFontScale_ = clamped;
  globalWebFontFamily_ = family;
  WebFontSettings::setScale(clamped);
  WebFontSettings::setFamily(family);
  webFontSettingsChanged.emit();
  if (scaleChanged) {
    for (auto it = sitePreferences_.begin(); it != sitePreferences_.end();) {
      it->second.fontScale.reset();
      it = it->second.overrideCount() == 0 ? sitePreferences_.erase(it) : std::next(it);
    }
    saveSitePreferences(sitePreferences_, runtime::UserDefaults::standard());
    sitePreferencesChanged.emit();
    for (auto& [id, page] : pages) page->setWebFontScale(clamped);
  }
  pushSitePreferencesScript(familyChanged);
}

void BrowserWorkspace::setGlobalWebBoldWeight(int weight) {
  const int snapped = WebFontSettings::snappedBoldWeight(weight);
  if (snapped == globalWebBoldWeight_) return;
  globalWebBoldWeight_ = snapped;
  WebFontSettings::setBoldWeight(snapped);
  webFontSettingsChanged.emit();
  pushSitePreferencesScript(globalWebBoldEnabled_);
}

void BrowserWorkspace::toggleGlobalWebBold() {
  globalWebBoldEnabled_ = !globalWebBoldEnabled_;
  runtime::UserDefaults::standard().setBool(WebFontSettings::boldEnabledKey, globalWebBoldEnabled_);
  webFontSettingsChanged.emit();
  pushSitePreferencesScript(true);
}

void BrowserWorkspace::reloadCustomWebFont() {
  const auto previousFamily = globalWebFontFamily_;
  customWebFontResource = WebCustomFontStore::currentResource();
  setGlobalWebFont(globalWebFontScale_, nembra::WebSiteFontFamily::custom);
  if (previousFamily == nembra::WebSiteFontFamily::custom) pushSitePreferencesScript(true);
}

nembra::WebSitePreferences BrowserWorkspace::sitePreferences(const foundation::URL& url) const {
  if (const auto key = UserAgentScope::domainFor(url))
    if (const auto it = sitePreferences_.find(*key); it != sitePreferences_.end()) return it->second;
  return {};
}

void BrowserWorkspace::setSitePreferences(const nembra::WebSitePreferences& preferences, const foundation::URL& url) {
  const auto key = UserAgentScope::domainFor(url);
  if (!key) return;
  if (preferences.overrideCount() > 0) sitePreferences_[*key] = preferences;
  else sitePreferences_.erase(*key);
  saveSitePreferences(sitePreferences_, runtime::UserDefaults::standard());
  sitePreferencesChanged.emit();
  pushSitePreferencesScript(true);
}

nembra::WebSitePreferences BrowserWorkspace::effectiveSitePreferences(const foundation::URL& url) const {
  auto preferences = sitePreferences(url);
  if (!preferences.fontScale) preferences.fontScale = globalWebFontScale_;
  if (!preferences.fontFamily) preferences.fontFamily = globalWebFontFamily_;
  if (!preferences.boldText && globalWebBoldEnabled_) preferences.boldText = true;
  if (!preferences.fontWeight) preferences.fontWeight = globalWebBoldWeight_;
  return preferences;
}

int BrowserWorkspace::selectedTabAccelerationPercent() const {
  const auto tab = session_.selectedTab();
  return tab ? accelerationPercent(tab->id) : accelerationPercent_;
}

void BrowserWorkspace::setTabAccelerationPercent(int percent) {
  const auto tab = session_.selectedTab();
  if (!tab) return;
  const int clamped = H5SpeedSetting::clampedPercent(percent);
  tabAccelerationOverrides[tab->id] = clamped;
  if (auto* selected = page(tab->id)) selected->setAccelerationPercent(clamped);
}

void BrowserWorkspace::setAccelerationPercent(int percent) {
  accelerationPercent_ = H5SpeedSetting::clampedPercent(percent);
  tabAccelerationOverrides.clear();
  for (auto& [id, page] : pages) page->setAccelerationPercent(accelerationPercent_);
}

void BrowserWorkspace::setNightModeEnabled(bool enabled) {
  isNightModeEnabled_ = enabled;
  for (auto& [id, page] : pages) page->setNightModeEnabled(enabled);
}
