#pragma once
// How the window's pages look and behave: user agents, the global font, the
// per-site display preferences, page acceleration and night mode. Changes are
// stored where the setting keeps them and pushed into every page.
#include <sigc++/signal.h>

#include <map>
#include <optional>
#include <string>

#include "nembra/WebPageModel.h"
#include "runtime/MainLoop.h"
#include "sitesettings/SitePreferencesState.h"
#include "sitesettings/UserAgentSettings.h"
#include "sitesettings/WebCustomFontStore.h"
#include "sitesettings/WebFontSettings.h"
#include "workspace/WorkspacePages.h"

class WorkspaceSiteSettings {
public:
  explicit WorkspaceSiteSettings(WorkspacePages pages);

  // --- User agents -----------------------------------------------------------
  const UserAgentChoices& userAgents() const { return userAgents_; }
  std::optional<std::string> userAgent(const std::optional<foundation::URL>& url) const {
    return userAgents_.userAgent(url);
  }
  // What a page at the address is given: phone mode as its concrete text, so
  // a page never keeps another site's agent for want of one.
  std::string pageUserAgent(const std::optional<foundation::URL>& url) const {
    return userAgent(url).value_or(UserAgentSettings::phoneUserAgent);
  }
  UserAgentSelection userAgentSelection(const foundation::URL& url, UserAgentMode globalMode,
                                        const std::string& globalCustomValue) const {
    return userAgents_.selection(url, globalMode, globalCustomValue);
  }
  void setGlobalUserAgent(const std::optional<std::string>& userAgent, bool reload, bool clearingSiteOverrides);
  void setSiteUserAgent(UserAgentMode mode, const std::string& customValue, const foundation::URL& url);

  // --- Fonts and site preferences --------------------------------------------
  const GlobalWebFont& font() const { return font_; }
  void setGlobalWebFont(int scale, std::optional<nembra::WebSiteFontFamily> family);
  void setGlobalWebBoldWeight(int weight);
  void toggleGlobalWebBold();
  void reloadCustomWebFont();
  const SitePreferencesState& sitePreferences() const { return sitePreferences_; }
  void setSitePreferences(const nembra::WebSitePreferences& preferences, const foundation::URL& url);
  nembra::WebSitePreferences effectiveSitePreferences(const foundation::URL& url) const {
    return sitePreferences_.effective(url, font_);
  }
  // Gives a new page the preferences script and the custom font, without reloading.
  void installSitePreferencesScript(nembra::WebPageModel& page) const;

  // --- Acceleration and night mode ---------------------------------------------
  int globalAccelerationPercent() const { return accelerationPercent_; }
  int accelerationPercent(const foundation::UUID& tabID) const;
  int selectedTabAccelerationPercent() const;
  void setTabAccelerationPercent(int percent);
  void setAccelerationPercent(int percent);
  // A closed tab's own acceleration goes with it.
  void forgetTab(const foundation::UUID& tabID) { tabAccelerationOverrides.erase(tabID); }
  void forgetAllTabs() { tabAccelerationOverrides.clear(); }
  bool isNightModeEnabled() const { return isNightModeEnabled_; }
  void setNightModeEnabled(bool enabled);

  sigc::signal<void()> webFontSettingsChanged; // scale, family, bold switch or weight
  sigc::signal<void()> sitePreferencesChanged;

private:
  nembra::WebSitePreferencesScript sitePreferencesScript() const;
  void pushSitePreferencesScript(bool reload);
  // Restyles every shown page with the script of the latest settings, once per main-loop turn.
  void schedulePreferencesRestyle();

  WorkspacePages pages;
  UserAgentChoices userAgents_;
  GlobalWebFont font_;
  SitePreferencesState sitePreferences_;
  std::optional<WebCustomFontStore::Resource> customWebFontResource;
  int accelerationPercent_ = 100;
  std::map<foundation::UUID, int> tabAccelerationOverrides;
  bool isNightModeEnabled_ = false;
  runtime::SourceHandle pendingRestyle;
};
