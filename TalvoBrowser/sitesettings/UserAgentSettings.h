#pragma once
// User agents: the global mode, per-site overrides and the site key they are
// keyed by.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"
#include "nembra/WebPageModel.h"

namespace runtime {
class UserDefaults;
}

enum class UserAgentMode { phone, desktop, custom };
inline constexpr UserAgentMode allUserAgentModes[] = {UserAgentMode::phone, UserAgentMode::desktop,
                                                      UserAgentMode::custom};

std::string_view toRaw(UserAgentMode mode);
std::optional<UserAgentMode> userAgentModeFromRaw(std::string_view raw);
// "userAgent.phone", "userAgent.desktop", "userAgent.custom".
const char* titleKey(UserAgentMode mode);

struct UserAgentSelection {
  UserAgentMode mode = UserAgentMode::desktop;
  std::string customValue;
  bool differsFromGlobal = false;
  bool operator==(const UserAgentSelection&) const = default;
};

struct UserAgentScope {
  std::string domain;
  foundation::URL url;
  UserAgentSelection selection;
  bool operator==(const UserAgentScope&) const = default;

  // The site key of the URL's host (runtime::siteKeyOfHost); none without a host.
  static std::optional<std::string> domainFor(const foundation::URL& url);
};

struct UserAgentSiteOverride {
  UserAgentMode mode = UserAgentMode::desktop;
  std::string customValue;
  bool operator==(const UserAgentSiteOverride&) const = default;
};

struct UserAgentSettings {
  static constexpr const char* modeKey = "talvo.browser.user-agent.mode.v1";
  static constexpr const char* customKey = "talvo.browser.user-agent.custom.v1";
  static constexpr const char* siteOverridesKey = "talvo.browser.user-agent.sites.v1";
  // An unreadable stored override list is kept here before anything replaces it.
  static constexpr const char* siteOverridesBackupKey = "talvo.browser.user-agent.sites.v1.unreadable";
  static constexpr const char* desktopUserAgent =
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
  // What phone mode sends: a page given no agent sends its own default, this.
  static constexpr const char* phoneUserAgent = nembra::defaultUserAgent;

  // None for phone (the web view keeps its own), the desktop text, or the trimmed custom text.
  static std::optional<std::string> userAgent(UserAgentMode mode, std::string_view customValue);
  // What the user is shown the mode sends: the phone or desktop text, or the trimmed custom text.
  static std::string displayedUserAgent(UserAgentMode mode, std::string_view customValue);
  // The global mode as the window stores it; missing or unknown: desktop.
  static UserAgentMode storedMode(const runtime::UserDefaults& defaults);
  // A missing or unknown stored mode counts as desktop.
  static std::optional<std::string> globalUserAgent(const runtime::UserDefaults& defaults);
  static std::map<std::string, UserAgentSiteOverride> loadSiteOverrides(runtime::UserDefaults& defaults);
  static void saveSiteOverrides(const std::map<std::string, UserAgentSiteOverride>& overrides,
                                runtime::UserDefaults& defaults);
  static void removeSiteOverrides(runtime::UserDefaults& defaults);
};

// The user agents pages are given: the global one and the per-site overrides.
struct UserAgentChoices {
  std::optional<std::string> global;
  std::map<std::string, UserAgentSiteOverride> siteOverrides;
  bool operator==(const UserAgentChoices&) const = default;

  static UserAgentChoices load(runtime::UserDefaults& defaults);

  // The override of the address's site when it has one, else the global agent.
  std::optional<std::string> userAgent(const std::optional<foundation::URL>& url) const;
  // What the user-agent screen shows for the address's site, given the global choice.
  UserAgentSelection selection(const foundation::URL& url, UserAgentMode globalMode,
                               const std::string& globalCustomValue) const;
  // The site key the override was set for; none (nothing changes) for an address without one.
  std::optional<std::string> setSiteOverride(const UserAgentSiteOverride& choice, const foundation::URL& url);
};
