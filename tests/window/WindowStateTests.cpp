/*
 * Checks three small value types without a window, a page or shared state: the identifier and
 * equality of a collection's presentation, the equality of a two-number suspension record, and the
 * texts for two screenshot errors.
 */
#include "window/BrowserCollectionPresentation.h"
#include "window/FlashOrientationSuspension.h"
#include "window/TalvoScreenshotError.h"

#include <gtest/gtest.h>

using P = BrowserCollectionPresentation;

TEST(BrowserCollectionPresentationTest, IdentifierNamesCaseAndLimit) {
  // The limit is written after the dash as it stands, so 0 gives "history-0" and -1 gives
  // "history--1"; only a missing limit gives "history-all".
  const std::vector<std::pair<P, std::string>> cases = {
      {P::history(std::nullopt), "history-all"}, {P::history(6), "history-6"}, {P::history(0), "history-0"},
      {P::history(-1), "history--1"},            {P::bookmarks(), "bookmarks"}, {P::downloads(), "downloads"},
  };
  for (const auto& [presentation, id] : cases) EXPECT_EQ(presentation.id(), id);
}

TEST(BrowserCollectionPresentationTest, EqualityLooksAtTheLimitOfHistoryOnly) {
  EXPECT_NE(P::history(6), P::history(std::nullopt));
  EXPECT_NE(P::history(6), P::history(7));
  EXPECT_EQ(P::history(6), P::history(6));
  EXPECT_EQ(P::history(std::nullopt), P::history(std::nullopt));
  EXPECT_NE(P::bookmarks(), P::downloads());
  EXPECT_EQ(P::downloads(), P::downloads());
  // A stray limit on a case that has none does not make two covers differ.
  EXPECT_EQ(P::bookmarks(), (P{P::Kind::bookmarks, 3}));
}

TEST(FlashOrientationSuspensionTest, EqualityFieldByField) {
  EXPECT_EQ(FlashOrientationSuspension{}, FlashOrientationSuspension{});
  EXPECT_EQ((FlashOrientationSuspension{1, 4}), (FlashOrientationSuspension{1, 4}));
  // This pair and the next change one number each, so an equality that skipped either field would
  // fail.
  EXPECT_NE((FlashOrientationSuspension{1, 4}), (FlashOrientationSuspension{1, 5}));
  EXPECT_NE((FlashOrientationSuspension{1, 4}), (FlashOrientationSuspension{2, 4}));
  EXPECT_NE((FlashOrientationSuspension{1, 4}), FlashOrientationSuspension{});
}

TEST(TalvoScreenshotErrorTest, EachCaseHasItsOwnText) {
  const auto failed = errorDescription(TalvoScreenshotError::captureFailed);
  const auto denied = errorDescription(TalvoScreenshotError::photoAccessDenied);
  EXPECT_FALSE(failed.empty());
  EXPECT_FALSE(denied.empty());
  EXPECT_NE(failed, denied);
  // The text must also differ from this dotted identifier, which is not empty and so would pass
  // the checks above.
  EXPECT_NE(failed, "screenshot.captureFailed");
}
