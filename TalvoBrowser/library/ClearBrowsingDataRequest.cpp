/*
 * Turns the kinds of data selected in the sheet into a plain request, and supplies the text keys
 * for its rows and notice. The sheet maps a row to a kind with clearDataType, gathers the kinds in
 * a set, and passes that set to clearBrowsingDataRequest when a run starts. The functions keep no
 * state, so the order of calls doesn't matter.
 */
#include "library/ClearBrowsingDataRequest.h"

#include "language/LocalizationKey.h"

std::string_view toRaw(ClearBrowsingDataScope scope) {
  return scope == ClearBrowsingDataScope::currentSite ? "currentSite" : "allSites";
}

// Matches the exact text, case included; anything else, the empty text too, gives nullopt rather
// than a default scope.
std::optional<ClearBrowsingDataScope> clearBrowsingDataScopeFromRaw(std::string_view raw) {
  if (raw == "currentSite") return ClearBrowsingDataScope::currentSite;
  if (raw == "allSites") return ClearBrowsingDataScope::allSites;
  return std::nullopt;
}

// Downloads have no kind of their own and follow history. With a current host and only the cache
// selected, clearsCache and clearsSiteData are both true; without a host the same selection sets
// clearsCache alone.
ClearBrowsingDataRequest clearBrowsingDataRequest(bool hasCurrentHost, const std::set<TalvoClearDataType>& selected) {
  const bool cache = selected.contains(TalvoClearDataType::cache);
  const bool history = selected.contains(TalvoClearDataType::history);
  return ClearBrowsingDataRequest{
      .scope = hasCurrentHost ? ClearBrowsingDataScope::currentSite : ClearBrowsingDataScope::allSites,
      .clearsCache = cache,
      .clearsSiteData = selected.contains(TalvoClearDataType::siteData) || (hasCurrentHost && cache),
      .clearsHistory = history,
      .clearsDownloads = history,
  };
}

std::string_view clearNoticeKey(ClearBrowsingDataResult result) {
  return result == ClearBrowsingDataResult::completed ? l10nKey("clear.complete") : l10nKey("clear.failed");
}

std::string_view clearRowTitleKey(ClearDataRow row) {
  switch (row) {
  case ClearDataRow::cache: return l10nKey("clear.cache");
  case ClearDataRow::siteData: return l10nKey("clear.siteData");
  case ClearDataRow::history: return l10nKey("clear.history");
  case ClearDataRow::redirectBlocking: return l10nKey("clear.redirectBlocking");
  }
  return l10nKey("clear.cache");
}

std::string_view clearRowDescriptionKey(ClearDataRow row, bool hasCurrentHost) {
  switch (row) {
  case ClearDataRow::cache:
    return hasCurrentHost ? l10nKey("clear.cacheDomainDescription") : l10nKey("clear.cacheDescription");
  case ClearDataRow::siteData: return l10nKey("clear.siteDataDescription");
  case ClearDataRow::history: return l10nKey("clear.historyDescription");
  case ClearDataRow::redirectBlocking:
    return hasCurrentHost ? l10nKey("clear.redirectDomainDescription") : l10nKey("clear.redirectAllDescription");
  }
  return l10nKey("clear.cacheDescription");
}

// An empty answer marks a row that takes no part in the selection, which the view draws as a
// switch.
std::optional<TalvoClearDataType> clearDataType(ClearDataRow row) {
  switch (row) {
  case ClearDataRow::cache: return TalvoClearDataType::cache;
  case ClearDataRow::siteData: return TalvoClearDataType::siteData;
  case ClearDataRow::history: return TalvoClearDataType::history;
  case ClearDataRow::redirectBlocking: return std::nullopt;
  }
  return std::nullopt;
}

// 300.4 ms elapsed leaves 599.6 ms, returned as 600; from 900 ms on the answer is zero, never
// negative.
std::chrono::milliseconds remainingClearingDisplay(std::chrono::nanoseconds elapsed) {
  const auto rest = std::chrono::nanoseconds(minimumClearingDisplay) - elapsed;
  if (rest <= std::chrono::nanoseconds::zero()) return std::chrono::milliseconds::zero();
  return std::chrono::ceil<std::chrono::milliseconds>(rest);
}
