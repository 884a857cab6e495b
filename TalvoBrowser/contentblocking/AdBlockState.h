#pragma once
// The content-blocking settings as one value, and its stored JSON form.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"
#include "runtime/FileStorage.h"

namespace runtime {
class UserDefaults;
}

enum class AdBlockSubscriptionDownloadStatus { cancelled };

std::string_view toRaw(AdBlockSubscriptionDownloadStatus status);
std::optional<AdBlockSubscriptionDownloadStatus> adBlockDownloadStatusFromRaw(std::string_view raw);

struct AdBlockSubscription {
  std::string id;
  std::string name;
  foundation::URL url; // absolute
  bool isEnabled = false;
  std::int64_t ruleCount = 0;
  // Lines of the list that are filters at all (0: not known); ruleCount of them are used.
  std::int64_t filterLineCount = 0;
  // Seconds since 1 January 2001 00:00:00 UTC.
  std::optional<double> lastUpdatedAt;
  std::optional<std::string> lastError;
  bool isBuiltIn = false;
  std::optional<AdBlockSubscriptionDownloadStatus> lastDownloadStatus;

  bool operator==(const AdBlockSubscription&) const = default;

  // The five lists every state offers, in display order.
  static const std::vector<AdBlockSubscription>& builtIns();
};

struct AdBlockDomainSettings {
  bool isEnabled = false;
  bool usesBuiltInRules = false;
  // Absent: the globally enabled subscriptions apply; empty: none.
  std::optional<std::set<std::string>> enabledSubscriptionIDs;

  bool operator==(const AdBlockDomainSettings&) const = default;
};

// The site an ad-block screen edits; the global settings have no scope.
struct AdBlockScope {
  std::string domain;
  foundation::URL url;

  bool operator==(const AdBlockScope&) const = default;
};

// The effective settings of one scope.
struct AdBlockSelection {
  bool isEnabled = false;
  bool usesBuiltInRules = false;
  std::set<std::string> enabledSubscriptionIDs;
  bool differsFromGlobal = false;

  bool operator==(const AdBlockSelection&) const = default;
};

struct AdBlockState {
  static constexpr const char* defaultsKey = "talvo.browser.ad-block.v1";
  // Where an unreadable stored value is kept before anything replaces it.
  static constexpr const char* unreadableBackupKey = "talvo.browser.ad-block.v1.unreadable";

  bool isEnabled = false;
  bool usesBuiltInRules = false;
  std::string customRules;
  std::vector<AdBlockSubscription> subscriptions = AdBlockSubscription::builtIns();
  std::map<std::string, AdBlockDomainSettings> domainSettings;
  // Why the rules file beside the defaults could not be read, when one is
  // there: it is the person's and is never written over (not stored).
  std::optional<runtime::FileError> customRulesUnreadable;

  bool operator==(const AdBlockState&) const = default;

  // Never fails: an absent or unreadable value gives the default state (an
  // unreadable one is first copied to unreadableBackupKey, and its custom
  // rules are kept when they can be read). May write the store. The custom
  // rules are kept apart, in AdBlockCustomRulesFile beside the defaults, and
  // read from there whatever the value holds; a value stored before holds
  // them itself, read while that file is missing.
  static AdBlockState load(runtime::UserDefaults& defaults);
  // Both parts, on disk when it returns.
  void save(runtime::UserDefaults& defaults) const;
  // The settings alone (the value holds "customRules" empty).
  void saveSettings(runtime::UserDefaults& defaults) const;
  // The custom rules alone, written on a worker; nothing while the file there
  // could not be read.
  void saveCustomRules(runtime::UserDefaults& defaults) const;

  // Turns the built-in rules on wherever blocking is on with no other source
  // to use; never switches anything off. True when it changed the state.
  bool reconcileSubscriptionCaches();

  // Compact JSON text of the stored format.
  std::string encode() const;
  // The same with other custom rules in place of the state's own.
  std::string encode(std::string_view withCustomRules) const;
  // Nothing when the text is not exactly the stored format.
  static std::optional<AdBlockState> decode(std::string_view json);

  const AdBlockSubscription* subscription(std::string_view id) const;
  AdBlockSubscription* subscription(std::string_view id);
  std::set<std::string> globallyEnabledSubscriptionIDs() const;

  // --- Per-site choices: no site means the global settings -------------------
  // The site's own settings, or a copy of the global switches when it has none.
  AdBlockDomainSettings domainSettingsOrGlobal(const std::string& domain) const;
  // What applies on the site (a site key; none: the global settings).
  AdBlockSelection selection(const std::optional<std::string>& siteKey) const;
  // A global change reaches every site; a site change applies to that site alone.
  void setEnabled(bool enabled, const std::optional<std::string>& domain);
  void setUsesBuiltInRules(bool enabled, const std::optional<std::string>& domain);
  // False when no such list exists. Globally the list's own switch changes and
  // every site follows the global lists again; for a site, its own list of ids
  // changes, starting from what applies on the opened page's site (pageSiteKey)
  // when it has none yet.
  bool setSubscriptionEnabled(const std::string& id, bool enabled, const std::optional<std::string>& domain,
                              const std::optional<std::string>& pageSiteKey);
  // Removes a list that is not built in, and its id from every site; false otherwise.
  bool removeSubscription(const std::string& id);
};
