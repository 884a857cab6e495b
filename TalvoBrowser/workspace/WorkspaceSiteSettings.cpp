// User agents, fonts and site preferences, acceleration and night mode.
#include "workspace/WorkspaceSiteSettings.h"

#include <algorithm>

#include "runtime/UserDefaults.h"
#include "sitesettings/H5SpeedSetting.h"
#include "sitesettings/NightModeSetting.h"

// Reads the stored settings into memory and pushes nothing; pages get them through the install and
// set methods.
WorkspaceSiteSettings::WorkspaceSiteSettings(WorkspacePages pages) : pages(std::move(pages)) {
  auto& defaults = runtime::UserDefaults::standard();
  font_ = GlobalWebFont::stored();
  sitePreferences_ = SitePreferencesState::load(defaults);
  userAgents_ = UserAgentChoices::load(defaults);
  accelerationPercent_ = H5SpeedSetting::storedPercent();
  isNightModeEnabled_ = NightModeSetting::isEnabled();
  customWebFontResource = WebCustomFontStore::currentResource();
}

void WorkspaceSiteSettings::setGlobalUserAgent(const std::optional<std::string>& agent, bool reload,
                                               bool clearingSiteOverrides) {
  userAgents_.global = agent;
  if (clearingSiteOverrides) {
    userAgents_.siteOverrides.clear();
    UserAgentSettings::removeSiteOverrides(runtime::UserDefaults::standard());
  }
  // Each page's agent is worked out from its own address instead of being set to the new value
  // directly. Site overrides are cleared before this, so they no longer take part when clearing
  // was asked for.
  pages.forEach([&](nembra::WebPageModel& page) {
    page.setCustomUserAgent(pageUserAgent(page.currentURL()));
    page.refreshUserAgent();
  });
  const auto tab = pages.selectedTab();
  // All pages are refreshed, but a reload is asked for just on the selected tab's page, and not
  // when the tab has no address.
  if (reload && tab && tab->url)
    if (auto* selected = pages.page(tab->id)) selected->reload();
}

void WorkspaceSiteSettings::setSiteUserAgent(UserAgentMode mode, const std::string& customValue,
                                             const foundation::URL& url) {
  // The key is the domain the override was stored under. Without one, nothing is saved or pushed;
  // with one, it picks the pages to update below.
  const auto key = userAgents_.setSiteOverride(UserAgentSiteOverride{mode, customValue}, url);
  if (!key) return;
  UserAgentSettings::saveSiteOverrides(userAgents_.siteOverrides, runtime::UserDefaults::standard());
  pages.forEach([&](nembra::WebPageModel& page) {
    const auto& current = page.currentURL();
    if (current && UserAgentScope::domainFor(*current) == key) {
      page.setCustomUserAgent(pageUserAgent(current));
      page.refreshUserAgent();
    }
  });
  const auto tab = pages.selectedTab();
  if (!tab) return;
  if (auto* selected = pages.page(tab->id))
    if (selected->currentURL() && UserAgentScope::domainFor(*selected->currentURL()) == key) selected->reload();
}

// Bold switched off is passed as no value, not as false, while the weight is passed in both cases.
nembra::WebSitePreferencesScript WorkspaceSiteSettings::sitePreferencesScript() const {
  return nembra::WebSitePreferencesScript::source(sitePreferences_.bySite, font_.scale, font_.family,
                                                  font_.boldEnabled ? std::optional(true) : std::nullopt,
                                                  font_.boldWeight);
}

// Gives one page the same script and font data that pushSitePreferencesScript gives to them all,
// without asking for a reload.
void WorkspaceSiteSettings::installSitePreferencesScript(nembra::WebPageModel& page) const {
  const auto& font = customWebFontResource;
  page.setSitePreferencesScript(sitePreferencesScript(), font ? std::optional(font->data) : std::nullopt,
                                font ? std::optional(font->mimeType) : std::nullopt, false);
}

void WorkspaceSiteSettings::pushSitePreferencesScript(bool reload) {
  pendingRestyle = {}; // this push carries the latest settings
  const auto source = sitePreferencesScript();
  const auto& font = customWebFontResource;
  pages.forEach([&](nembra::WebPageModel& page) {
    page.setSitePreferencesScript(source, font ? std::optional(font->data) : std::nullopt,
                                  font ? std::optional(font->mimeType) : std::nullopt, reload);
  });
}

// Saves and pushes just when the clamped scale or the family differs. A new scale also drops the
// scales set for single sites, and this must come before the push, since the script is built from
// those preferences. A change of scale alone is applied to pages directly and pushed without a
// reload; a new family reloads them.
void WorkspaceSiteSettings::setGlobalWebFont(int scale, std::optional<nembra::WebSiteFontFamily> family) {
  const int clamped = std::clamp(scale, WebFontSettings::minimumScale, WebFontSettings::maximumScale);
  const bool scaleChanged = clamped != font_.scale;
  const bool familyChanged = family != font_.family;
  if (!scaleChanged && !familyChanged) return;
  font_.scale = clamped;
  font_.family = family;
  WebFontSettings::setScale(clamped);
  WebFontSettings::setFamily(family);
  webFontSettingsChanged.emit();
  if (scaleChanged) {
    sitePreferences_.clearFontScales();
    sitePreferences_.save(runtime::UserDefaults::standard());
    sitePreferencesChanged.emit();
    pages.forEach([&](nembra::WebPageModel& page) { page.setWebFontScale(clamped); });
  }
  pushSitePreferencesScript(familyChanged);
}

void WorkspaceSiteSettings::setGlobalWebBoldWeight(int weight) {
  // Comparing after snapping means that two weights landing on the same step cause one save and
  // one restyle.
  const int snapped = WebFontSettings::snappedBoldWeight(weight);
  if (snapped == font_.boldWeight) return;
  font_.boldWeight = snapped;
  WebFontSettings::setBoldWeight(snapped);
  webFontSettingsChanged.emit();
  schedulePreferencesRestyle();
}

// Several changes before the main loop is idle share one restyle. The script is built when the
// callback runs, not when it is scheduled, so after three quick weight changes pages get the
// third.
void WorkspaceSiteSettings::schedulePreferencesRestyle() {
  if (pendingRestyle.isActive()) return;
  pendingRestyle = runtime::runWhenIdle([this] {
    const auto source = sitePreferencesScript();
    pages.forEach([&](nembra::WebPageModel& page) { page.updateSitePreferencesScript(source); });
  });
}

void WorkspaceSiteSettings::toggleGlobalWebBold() {
  font_.boldEnabled = !font_.boldEnabled;
  WebFontSettings::setBoldEnabled(font_.boldEnabled);
  webFontSettingsChanged.emit();
  pushSitePreferencesScript(true);
}

// The new font data is read first so that either push below carries it. If the family was another
// one, setGlobalWebFont sees a change and pushes. If it was custom already, that call finds no
// difference and returns early, so the push with a reload is made here.
void WorkspaceSiteSettings::reloadCustomWebFont() {
  const auto previousFamily = font_.family;
  customWebFontResource = WebCustomFontStore::currentResource();
  setGlobalWebFont(font_.scale, nembra::WebSiteFontFamily::custom);
  if (previousFamily == nembra::WebSiteFontFamily::custom) pushSitePreferencesScript(true);
}

// All pages get the script again, not just those of this site, because one script carries the
// preferences of every site.
void WorkspaceSiteSettings::setSitePreferences(const nembra::WebSitePreferences& preferences,
                                               const foundation::URL& url) {
  if (!sitePreferences_.set(preferences, url)) return;
  sitePreferences_.save(runtime::UserDefaults::standard());
  sitePreferencesChanged.emit();
  pushSitePreferencesScript(true);
}

int WorkspaceSiteSettings::accelerationPercent(const foundation::UUID& tabID) const {
  const auto it = tabAccelerationOverrides.find(tabID);
  return it == tabAccelerationOverrides.end() ? accelerationPercent_ : it->second;
}

int WorkspaceSiteSettings::selectedTabAccelerationPercent() const {
  const auto tab = pages.selectedTab();
  return tab ? accelerationPercent(tab->id) : accelerationPercent_;
}

// The override is kept under the tab's id, so it is remembered even when the tab has no page yet.
// Without a selected tab nothing changes.
void WorkspaceSiteSettings::setTabAccelerationPercent(int percent) {
  const auto tab = pages.selectedTab();
  if (!tab) return;
  const int clamped = H5SpeedSetting::clampedPercent(percent);
  tabAccelerationOverrides[tab->id] = clamped;
  if (auto* selected = pages.page(tab->id)) selected->setAccelerationPercent(clamped);
}

// Setting the general value ends all tab overrides: with 100 in general and one tab at 150,
// choosing 120 puts that tab at 120 as well, provided the clamp leaves these values as they are.
void WorkspaceSiteSettings::setAccelerationPercent(int percent) {
  accelerationPercent_ = H5SpeedSetting::clampedPercent(percent);
  tabAccelerationOverrides.clear();
  pages.forEach([&](nembra::WebPageModel& page) { page.setAccelerationPercent(accelerationPercent_); });
}

void WorkspaceSiteSettings::setNightModeEnabled(bool enabled) {
  isNightModeEnabled_ = enabled;
  pages.forEach([&](nembra::WebPageModel& page) { page.setNightModeEnabled(enabled); });
}
