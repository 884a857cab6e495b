#pragma once
// The per-site display preferences of the window (font scale and family, bold
// text, viewport width...), keyed by site, and their stored form.
#include <map>
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "nembra/WebSitePreferences.h"
#include "sitesettings/WebFontSettings.h"

namespace runtime {
class UserDefaults;
}

struct SitePreferencesState {
  static constexpr const char* defaultsKey = "talvo.browser.site-preferences.v1";
  // An unreadable stored dictionary is kept here before anything replaces it.
  static constexpr const char* unreadableBackupKey = "talvo.browser.site-preferences.v1.unreadable";

  // Site key → the choices made there; a site without choices has no entry.
  std::map<std::string, nembra::WebSitePreferences> bySite;

  bool operator==(const SitePreferencesState&) const = default;

  // Never fails: nothing readable gives no preferences (an unreadable value is
  // first copied to unreadableBackupKey). May write the store.
  static SitePreferencesState load(runtime::UserDefaults& defaults);
  void save(runtime::UserDefaults& defaults) const;

  // The site's own choices; none for an address without a site key.
  nembra::WebSitePreferences preferences(const foundation::URL& url) const;
  // Replaces the site's choices (a site left with none is dropped); false,
  // changing nothing, for an address without a site key.
  bool set(const nembra::WebSitePreferences& preferences, const foundation::URL& url);
  // Every site follows the global scale again; sites left with no choice go.
  void clearFontScales();
  // The site's choices, the global font filling what the site leaves open.
  // Bold stays unset (not false) while the global switch is off.
  nembra::WebSitePreferences effective(const foundation::URL& url, const GlobalWebFont& font) const;
};
