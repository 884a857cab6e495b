#pragma once
// What the clear-data sheet asks its window to clear, built from the rows the
// user selected, and the sheet's timing: the progress shows for a minimum
// time, then the notice for a fixed time. Plain values and rules, no GTK.
#include <array>
#include <chrono>
#include <optional>
#include <set>
#include <string_view>

enum class ClearBrowsingDataScope { currentSite, allSites };

std::string_view toRaw(ClearBrowsingDataScope scope);
std::optional<ClearBrowsingDataScope> clearBrowsingDataScopeFromRaw(std::string_view raw);

// The kinds of data a user selects, in the sheet's order.
enum class TalvoClearDataType { cache, siteData, history };
inline constexpr std::array allClearDataTypes{TalvoClearDataType::cache, TalvoClearDataType::siteData,
                                              TalvoClearDataType::history};

struct ClearBrowsingDataRequest {
  ClearBrowsingDataScope scope = ClearBrowsingDataScope::allSites;
  bool clearsCache = false;
  bool clearsSiteData = false;
  bool clearsHistory = false;
  bool clearsDownloads = false;
};

// The request for a selection. For one site the cache goes with the site's
// data: the engine files a site's cache under the same record as its cookies.
ClearBrowsingDataRequest clearBrowsingDataRequest(bool hasCurrentHost, const std::set<TalvoClearDataType>& selected);

// How a run ended, as the sheet tells it.
enum class ClearBrowsingDataResult { completed, failed };

// The notice's text for a result.
std::string_view clearNoticeKey(ClearBrowsingDataResult result);

// The sheet's rows and their texts, for one site or for all sites.
enum class ClearDataRow { cache, siteData, history, redirectBlocking };
inline constexpr std::array allClearDataRows{ClearDataRow::cache, ClearDataRow::siteData, ClearDataRow::history,
                                             ClearDataRow::redirectBlocking};
std::string_view clearRowTitleKey(ClearDataRow row);
std::string_view clearRowDescriptionKey(ClearDataRow row, bool hasCurrentHost);
std::optional<TalvoClearDataType> clearDataType(ClearDataRow row);

// The progress stays up at least this long after the press.
inline constexpr std::chrono::milliseconds minimumClearingDisplay{900};
// The notice stays up this long.
inline constexpr std::chrono::milliseconds clearNoticeDuration{1400};

// How much longer the progress stays once the work is done, `elapsed` after
// the press: the rest of the minimum, rounded up to whole milliseconds.
std::chrono::milliseconds remainingClearingDisplay(std::chrono::nanoseconds elapsed);
