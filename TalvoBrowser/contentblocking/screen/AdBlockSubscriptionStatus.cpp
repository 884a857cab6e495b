/*
 * Turns a subscription's stored state into the texts a row shows, and an update run into a
 * counter. The status line first picks one status word by priority, asks ICU for a date only when
 * that word is the last update, then puts the word into a localised sentence with the rule counts.
 * The date functions share one formatter and differ only in where the locale and time zone come
 * from. Nothing is cached here, so each call works from its arguments and, for the user's own
 * locale, from the environment.
 */
#include "contentblocking/screen/AdBlockSubscriptionStatus.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/Date.h"
#include "language/AppLanguage.h"

namespace {

// Year, month, day, hour in the locale's cycle with no AM/PM, minute.
constexpr const char* lastUpdateSkeleton = "yMMddJJmm";
// ICU counts time in milliseconds since 1970.
constexpr double millisecondsPerSecond = 1000.0;
constexpr const char* neutralLocale = "und@hours=h23";

// "de_DE.UTF-8" is cut at the dot to "de_DE", and "C.UTF-8" becomes "C" and takes the neutral
// locale. A name with neither mark is kept whole.
icu::Locale localeNamed(std::string_view name) {
  // POSIX names carry a charset and a modifier ICU does not want.
  std::string id(name.substr(0, name.find_first_of(".@")));
  // No locale chosen: the neutral order, and a 24-hour clock, since a 12-hour
  // one would be ambiguous without its AM/PM marker.
  if (id.empty() || id == "C" || id == "POSIX") return icu::Locale::createCanonical(neutralLocale);
  icu::Locale locale = icu::Locale::createCanonical(id.c_str());
  return locale.isBogus() ? icu::Locale::getRoot() : locale;
}

// Returns an empty string if any ICU step fails. The generator turns the skeleton into a pattern
// with the locale's own field order and separators. The formatter copies the zone, so the caller
// keeps ownership.
std::string formatted(double secondsSinceReferenceDate, const icu::Locale& locale, const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(lastUpdateSkeleton), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  format.setTimeZone(zone);
  const auto since1970 = foundation::Date::sinceReferenceDate(secondsSinceReferenceDate).timeIntervalSince1970();
  icu::UnicodeString text;
  format.format(since1970 * millisecondsPerSecond, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

} // namespace

// The order decides: a running download hides an old error, and an error or a cancelled download
// hides the date of an earlier success. lastUpdated is returned only when lastUpdatedAt has a
// value, and the status line relies on that when it dereferences it.
AdBlockSubscriptionStatusWord adBlockSubscriptionStatusWord(const AdBlockSubscription& subscription, bool downloading) {
  if (downloading) return AdBlockSubscriptionStatusWord::downloading;
  if (subscription.lastError) return AdBlockSubscriptionStatusWord::failed;
  if (subscription.lastDownloadStatus == AdBlockSubscriptionDownloadStatus::cancelled)
    return AdBlockSubscriptionStatusWord::cancelled;
  if (!subscription.lastUpdatedAt) return AdBlockSubscriptionStatusWord::neverUpdated;
  return AdBlockSubscriptionStatusWord::lastUpdated;
}

std::string adBlockLastUpdateText(double secondsSinceReferenceDate, std::string_view locale,
                                  std::string_view timeZone) {
  // ICU hands back a zone the caller owns, and for an unknown name one that acts as GMT, so the
  // pointer can be dereferenced. The length is passed because a string_view need not end in a
  // null.
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(), timeZone.size()))));
  return formatted(secondsSinceReferenceDate, localeNamed(locale), *zone);
}

std::string adBlockLastUpdateText(double secondsSinceReferenceDate) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  return formatted(secondsSinceReferenceDate, localeNamed(userDateLocaleName()), *zone);
}

std::string userDateLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as unset: with LC_ALL empty and LC_TIME "fr_FR",
    // the result is "fr_FR".
    if (value && *value) return value;
  }
  return {};
}

std::string adBlockSubscriptionStatusLine(const AdBlockSubscription& subscription, bool downloading, bool editsSite) {
  std::string word;
  switch (adBlockSubscriptionStatusWord(subscription, downloading)) {
  case AdBlockSubscriptionStatusWord::downloading: word = AppLanguage::localized("adBlock.downloading"); break;
  case AdBlockSubscriptionStatusWord::failed: word = AppLanguage::localized("adBlock.updateFailed"); break;
  case AdBlockSubscriptionStatusWord::cancelled: word = AppLanguage::localized("adBlock.cancelled"); break;
  case AdBlockSubscriptionStatusWord::neverUpdated: word = AppLanguage::localized("adBlock.neverUpdated"); break;
  case AdBlockSubscriptionStatusWord::lastUpdated: word = adBlockLastUpdateText(*subscription.lastUpdatedAt); break;
  }
  // The total is raised to the rule count where needed, so 120 rules from 100 lines read as 120 of
  // 120. With no line count, only the rules are given.
  std::string metadata =
      subscription.filterLineCount > 0
          ? AppLanguage::localized("adBlock.subscriptionLinesUsed", subscription.ruleCount,
                                   std::max(subscription.filterLineCount, subscription.ruleCount), word)
          : AppLanguage::localized("adBlock.subscriptionMetadata", subscription.ruleCount, word);
  if (!editsSite) return metadata;
  return AppLanguage::localized("adBlock.domainSubscriptionMetadata", metadata);
}

std::string adBlockSubscriptionTitle(const AdBlockSubscription& subscription) {
  return subscription.name.empty() ? subscription.url.string() : subscription.name;
}

// With a total of 5 and 3 of the run's lists still downloading, current is 5 - 3 + 1 = 3. When
// none remain it stays at 5 instead of reaching 6, and a total of 0 gives 1 of 1. Downloads
// outside the run are not counted.
AdBlockUpdateProgress adBlockUpdateProgress(int runTotal, const std::set<std::string>& runIDs,
                                            const std::set<std::string>& downloadingIDs) {
  const auto remaining = static_cast<std::int64_t>(
      std::count_if(runIDs.begin(), runIDs.end(), [&](const std::string& id) { return downloadingIDs.contains(id); }));
  const std::int64_t total = runTotal;
  return AdBlockUpdateProgress{
      .current = std::max<std::int64_t>(total - std::max<std::int64_t>(remaining, 1) + 1, 1),
      .total = std::max<std::int64_t>(total, 1),
  };
}

std::string adBlockUpdateProgressTitle(const AdBlockUpdateProgress& progress) {
  return AppLanguage::localized("adBlock.updatingFormat", progress.current, progress.total);
}
