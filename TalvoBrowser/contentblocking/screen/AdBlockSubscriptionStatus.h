#pragma once
// The texts of the subscriptions page and the progress dialog as plain
// functions: a row's status word and line, the last-update time in the user's
// locale and time zone, and the dialog's counter.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "contentblocking/AdBlockState.h"

enum class AdBlockSubscriptionStatusWord { downloading, failed, cancelled, neverUpdated, lastUpdated };

// The first that holds: downloading, an error, a cancelled download, never
// updated, else the time of the last update.
AdBlockSubscriptionStatusWord adBlockSubscriptionStatusWord(const AdBlockSubscription& subscription, bool downloading);

// Year, two-digit month and day, the hour in the locale's own cycle without a
// day-period marker and the minute, in the locale's order. `locale` is an ICU
// or POSIX locale name ("de_DE.UTF-8"), `timeZone` an Olson id; an unknown
// one of either falls back to the root locale or GMT.
std::string adBlockLastUpdateText(double secondsSinceReferenceDate, std::string_view locale, std::string_view timeZone);
// The same in the user's date locale (LC_ALL, LC_TIME, LANG) and time zone.
std::string adBlockLastUpdateText(double secondsSinceReferenceDate);
// The user's date locale as the environment names it ("" when unset).
std::string userDateLocaleName();

// "adBlock.subscriptionMetadata" with the rule count and the status word,
// wrapped in "adBlock.domainSubscriptionMetadata" when a site is edited.
std::string adBlockSubscriptionStatusLine(const AdBlockSubscription& subscription, bool downloading, bool editsSite);

// The row's title: the name, or the address when the name is empty.
std::string adBlockSubscriptionTitle(const AdBlockSubscription& subscription);

struct AdBlockUpdateProgress {
  std::int64_t current = 1;
  std::int64_t total = 1;
  bool operator==(const AdBlockUpdateProgress&) const = default;
};

// current = total − max(still downloading, 1) + 1, both at least 1.
AdBlockUpdateProgress adBlockUpdateProgress(int runTotal, const std::set<std::string>& runIDs,
                                            const std::set<std::string>& downloadingIDs);
// The dialog's title: "adBlock.updatingFormat" with current, then total.
std::string adBlockUpdateProgressTitle(const AdBlockUpdateProgress& progress);
