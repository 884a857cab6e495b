/*
 * Carries a filter-list download's start and end into the stored subscription. A start clears the
 * marks of the last attempt; the outcome then records counts, a cancelled mark or an error, and
 * the returned flag tells whether pages should reload. Both steps do nothing for a subscription
 * that is no longer in the state.
 */
#include "contentblocking/AdBlockDownloadOutcome.h"

#include "contentblocking/AdBlockRuleCache.h"
#include "language/LocalizationKey.h"

std::string_view messageKey(AdBlockDownloadFailure failure) {
  switch (failure) {
  case AdBlockDownloadFailure::badServerResponse: return l10nKey("adBlock.error.badServerResponse");
  case AdBlockDownloadFailure::tooLarge: return l10nKey("adBlock.error.tooLarge");
  case AdBlockDownloadFailure::notUtf8: return l10nKey("adBlock.error.notUtf8");
  case AdBlockDownloadFailure::cannotParseResponse: return l10nKey("adBlock.error.cannotParseResponse");
  case AdBlockDownloadFailure::notAFilterList: return l10nKey("adBlock.error.notAFilterList");
  case AdBlockDownloadFailure::network: return l10nKey("adBlock.error.network");
  case AdBlockDownloadFailure::timedOut: return l10nKey("adBlock.error.timedOut");
  case AdBlockDownloadFailure::cannotWrite: return l10nKey("adBlock.error.cannotWrite");
  }
  // Reached only by a value outside the enum, which gets the general network message.
  return l10nKey("adBlock.error.network");
}

void markDownloadStarted(AdBlockState& state, std::string_view subscriptionID) {
  if (auto* subscription = state.subscription(subscriptionID)) {
    subscription->lastError.reset();
    subscription->lastDownloadStatus.reset();
  }
}

bool applyDownloadOutcome(AdBlockState& state, std::string_view subscriptionID, const AdBlockDownloadOutcome& outcome,
                          double nowSinceReferenceDate) {
  auto* subscription = state.subscription(subscriptionID);
  if (subscription == nullptr) return false;
  switch (outcome.kind) {
  case AdBlockDownloadOutcome::Kind::succeeded:
    subscription->ruleCount = outcome.ruleCount;
    subscription->filterLineCount = outcome.filterLineCount;
    subscription->lastUpdatedAt = nowSinceReferenceDate;
    subscription->lastError.reset();
    subscription->lastDownloadStatus.reset();
    return true;
  case AdBlockDownloadOutcome::Kind::cancelled:
    // The counts, the update time and the enabled switch stay as they were, so there is nothing to
    // reload.
    subscription->lastDownloadStatus = AdBlockSubscriptionDownloadStatus::cancelled;
    return false;
  case AdBlockDownloadOutcome::Kind::failed:
    // Stores the outcome's ready text; the failure code is not looked at here.
    subscription->lastError = outcome.message;
    subscription->lastDownloadStatus.reset();
    // Only the cache decides this, not the counts or the update time in the state.
    if (AdBlockRuleCache::hasCachedRules(subscriptionID)) return false; // same rules as before
    subscription->isEnabled = false;
    // Sites with a set of their own would still name the list after the global switch, so it is
    // taken out of each; sites without one are passed over.
    for (auto& [domain, settings] : state.domainSettings)
      if (settings.enabledSubscriptionIDs) settings.enabledSubscriptionIDs->erase(std::string(subscriptionID));
    return true;
  }
  return false;
}
