// The clear-data sheet's plain rules: the request a selection makes, the
// texts of each row, and how long the progress stays up.
#include "library/ClearBrowsingDataRequest.h"

#include <gtest/gtest.h>

namespace {

using Type = TalvoClearDataType;
using namespace std::chrono_literals;

TEST(ClearBrowsingDataRequest, SelectionsMakeTheirRequests) {
  // Whether there is a host decides the scope alone. The selection decides what is cleared, and
  // choosing history always includes the downloads.
  struct Case {
    bool hasHost;
    std::set<Type> selected;
    ClearBrowsingDataScope scope;
    bool cache, siteData, history, downloads;
  };
  const Case cases[] = {
      {false, {Type::cache}, ClearBrowsingDataScope::allSites, true, false, false, false},
      // One site's cache is filed with its site data: both go.
      {true, {Type::cache}, ClearBrowsingDataScope::currentSite, true, true, false, false},
      {true, {Type::siteData}, ClearBrowsingDataScope::currentSite, false, true, false, false},
      {false, {Type::history}, ClearBrowsingDataScope::allSites, false, false, true, true},
      {true, {Type::cache, Type::siteData, Type::history}, ClearBrowsingDataScope::currentSite, true, true, true, true},
      {false, {}, ClearBrowsingDataScope::allSites, false, false, false, false},
  };
  for (const auto& c : cases) {
    const auto request = clearBrowsingDataRequest(c.hasHost, c.selected);
    // The cases have no names, so the trace gives the host flag and the number of selected types
    // to find a failing one.
    SCOPED_TRACE(testing::Message() << "host " << c.hasHost << ", " << c.selected.size() << " selected");
    EXPECT_EQ(request.scope, c.scope);
    EXPECT_EQ(request.clearsCache, c.cache);
    EXPECT_EQ(request.clearsSiteData, c.siteData);
    EXPECT_EQ(request.clearsHistory, c.history);
    EXPECT_EQ(request.clearsDownloads, c.downloads);
  }
}

TEST(ClearBrowsingDataRequest, RowsNameTheirTextsForOneSiteOrAll) {
  struct Case {
    // The functions return text keys, not translated texts. The title is the same in both scopes.
    // Only the cache and redirect rows describe one site differently, while the other two repeat
    // their key.
    ClearDataRow row;
    const char* title;
    const char* allSites;
    const char* oneSite;
  };
  const Case cases[] = {
      {ClearDataRow::cache, "clear.cache", "clear.cacheDescription", "clear.cacheDomainDescription"},
      {ClearDataRow::siteData, "clear.siteData", "clear.siteDataDescription", "clear.siteDataDescription"},
      {ClearDataRow::history, "clear.history", "clear.historyDescription", "clear.historyDescription"},
      {ClearDataRow::redirectBlocking, "clear.redirectBlocking", "clear.redirectAllDescription",
       "clear.redirectDomainDescription"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clearRowTitleKey(c.row), c.title);
    EXPECT_EQ(clearRowDescriptionKey(c.row, false), c.allSites);
    EXPECT_EQ(clearRowDescriptionKey(c.row, true), c.oneSite);
  }
  EXPECT_EQ(clearNoticeKey(ClearBrowsingDataResult::completed), "clear.complete");
  EXPECT_EQ(clearNoticeKey(ClearBrowsingDataResult::failed), "clear.failed");
}

TEST(ClearBrowsingDataRequest, ProgressStaysForTheRestOfTheMinimum) {
  // The minimum is 900 ms and the time already passed is taken off: 900 - 0 = 900, then 900 - 200
  // = 700.
  EXPECT_EQ(remainingClearingDisplay(0ns), 900ms);
  EXPECT_EQ(remainingClearingDisplay(200ms), 700ms);
  // Rounded up, so the progress never ends before 0.9 s.
  EXPECT_EQ(remainingClearingDisplay(200ms + 1ns), 700ms);
  // One nanosecond is left, and it is rounded up to a whole millisecond.
  EXPECT_EQ(remainingClearingDisplay(899999999ns), 1ms);
  // Once the minimum is reached there is nothing to wait for. After 3 s the result is 0 and not
  // -2100 ms, so it can be used as a delay directly.
  EXPECT_EQ(remainingClearingDisplay(900ms), 0ms);
  EXPECT_EQ(remainingClearingDisplay(3s), 0ms);
  EXPECT_EQ(clearNoticeDuration, 1400ms);
}

TEST(ClearBrowsingDataRequest, ScopesKeepTheirRawValues) {
  // Each scope must survive the way to its raw text and back.
  for (auto scope : {ClearBrowsingDataScope::currentSite, ClearBrowsingDataScope::allSites})
    EXPECT_EQ(clearBrowsingDataScopeFromRaw(toRaw(scope)), scope);
  // Pins the text itself, which the round trip above would not notice if both directions changed
  // together.
  EXPECT_EQ(toRaw(ClearBrowsingDataScope::currentSite), "currentSite");
  // The comparison is exact: a different first letter gives no scope instead of a guess.
  EXPECT_EQ(clearBrowsingDataScopeFromRaw("CurrentSite"), std::nullopt);
}

} // namespace
