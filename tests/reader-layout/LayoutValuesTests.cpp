/*
 * Checks the reader's layout and appearance values directly, with no window or main loop. The
 * pagination tests drive a small cache through hits, evictions and a change of layout, then check
 * how a reading position is turned into a text offset. The mask test cuts rectangles out of a
 * page, and the rest pin raw values, title keys, colours and file names. Each test builds its own
 * objects, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "reader/layout/ReaderPagePosition.h"
#include "reader/layout/ReaderPaginationCache.h"
#include "reader/layout/ReaderReservedRegions.h"
#include "reader/screen/ReaderFontFamily.h"
#include "reader/screen/ReaderBackgroundTexture.h"
#include "reader/screen/ReaderTheme.h"

namespace {

using namespace reader;

std::vector<ReaderPageSlice> pagesOf(std::int64_t chunk) {
  ReaderPageSlice page;
  page.chunkIndex = chunk;
  return {page};
}

TEST(PaginationCache, KeepsTheMostRecentChunksOfOneLayout) {
  ReaderPaginationCache cache(2);
  int computed = 0;
  // Returns a closure that counts when the cache runs it, not when it is passed in, so the counter
  // equals the number of misses.
  const auto compute = [&](std::int64_t chunk) {
    return [&computed, chunk] {
      ++computed;
      return pagesOf(chunk);
    };
  };
  // Chunks 1 and 2 are computed, the second request for 1 makes it the newest, and 3 then pushes
  // out 2. That leaves 1, 3 from oldest to newest.
  for (const std::int64_t chunk : {1, 2, 1, 3}) cache.pages(chunk, "L", compute(chunk));
  EXPECT_EQ(computed, 3); // the second request for chunk 1 is a hit
  EXPECT_EQ(cache.accessOrder(), (std::vector<std::int64_t>{1, 3}));
  EXPECT_FALSE(cache.cachedPages(2, "L"));
  // A successful lookup also counts as a use, so chunk 1 moves behind 3 in the order.
  EXPECT_EQ(cache.cachedPages(1, "L"), pagesOf(1));
  EXPECT_EQ(cache.accessOrder(), (std::vector<std::int64_t>{3, 1}));

  // Another layout's lookup leaves everything as it is; its get-or-compute empties first.
  EXPECT_FALSE(cache.cachedPages(1, "M"));
  EXPECT_EQ(cache.activeLayoutID(), "L");
  EXPECT_EQ(cache.count(), 2u);
  cache.pages(1, "M", compute(1));
  EXPECT_EQ(computed, 4);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.activeLayoutID(), "M");
}

TEST(PaginationCache, CapacityIsAtLeastOne) {
  // Zero and negative capacities are raised to one, so the second chunk pushes out the first
  // instead of the cache holding nothing.
  for (const std::int64_t capacity : {0, -4}) {
    ReaderPaginationCache cache(capacity);
    EXPECT_EQ(cache.maximumEntryCount(), 1);
    cache.pages(1, "L", [] { return pagesOf(1); });
    cache.pages(2, "L", [] { return pagesOf(2); });
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.accessOrder(), (std::vector<std::int64_t>{2}));
  }
}

TEST(PagePositions, AnchorKeepsTheMiddleOfTheVisiblePages) {
  const std::vector<Utf16Range> pages = {{0, 100}, {100, 100}, {200, 50}};
  struct Case {
    std::int64_t page, spread, fallback, expected;
  };
  // Ranges are start and length. Page 1 with a spread of 2 covers 100 to 250, middle 175; at page
  // 2 just the last page is left, 200 to 250, giving 225. A spread of 0 acts as 1. A page outside
  // the list uses the fallback, and a negative fallback becomes 0.
  for (const auto& c :
       std::vector<Case>{{1, 2, 0, 175}, {2, 2, 0, 225}, {0, 0, 0, 50}, {5, 1, 42, 42}, {5, 1, -9, 0}, {-1, 1, 7, 7}}) {
    ReaderPaginationLayoutAnchor anchor;
    anchor.captureIfNeeded(c.page, pages, c.spread, c.fallback);
    EXPECT_EQ(anchor.offset, c.expected) << c.page << " " << c.spread;
  }
  ReaderPaginationLayoutAnchor anchor;
  anchor.captureIfNeeded(0, pages, 1, 0);
  // The first capture holds until clear(), so this call changes nothing and the offset stays 50.
  anchor.captureIfNeeded(2, pages, 1, 0);
  EXPECT_EQ(anchor.offset, 50);
  anchor.clear();
  anchor.captureIfNeeded(2, pages, 1, 0);
  EXPECT_EQ(anchor.offset, 225);
}

TEST(PagePositions, TurnModesAndSliceIdentity) {
  EXPECT_EQ(pageTurnModeFromRaw(3), ReaderPageTurnMode::vertical);
  EXPECT_FALSE(pageTurnModeFromRaw(4));
  EXPECT_FALSE(pageTurnModeFromRaw(-1));
  EXPECT_EQ(titleKey(ReaderPageTurnMode::direct), "reader.pageModePan");
  // The id joins chunk, range start, range length and the number of pictures, hence the final 2.
  const ReaderPageSlice page{3, {120, 800}, "", {ReaderInlineImage{}, ReaderInlineImage{}}, true, false};
  EXPECT_EQ(page.id(), "3:120:800:2");
  ReaderAutoScrollPositionTracker<ReaderPageTarget> tracker;
  EXPECT_FALSE(tracker.target);
  EXPECT_EQ(tracker.sessionID, 0);
}

TEST(ReservedRegionMask, CutsWidenedDivisionsAndOcclusions) {
  // The hinge has no width of its own; the gap of 32 widens it around x = 500 to 484..516, leaving
  // two pieces 484 wide.
  const ReaderReservedRegionMask hinge{{{500, 0, 0, 800}}, {}, 32};
  EXPECT_EQ(hinge.pieces({0, 0, 1000, 800}), (std::vector<ReaderRect>{{0, 0, 484, 800}, {516, 0, 484, 800}}));
  // The fold becomes 390..410. The corner occlusion then splits the upper piece into the
  // full-width part below it, 100 to 390, and the 900-wide part beside it. The comparison also
  // fixes the order of the pieces.
  const ReaderReservedRegionMask fold{{{0, 400, 1000, 0}}, {{900, 0, 100, 100}}, 20};
  EXPECT_EQ(fold.pieces({0, 0, 1000, 800}),
            (std::vector<ReaderRect>{{0, 100, 1000, 290}, {0, 0, 900, 100}, {0, 410, 1000, 390}}));
  const ReaderReservedRegionMask covered{{}, {{0, 0, 1000, 800}}, 0};
  EXPECT_TRUE(covered.pieces({0, 0, 1000, 800}).empty());
}

TEST(Themes, ElevenThemesWithTheirColours) {
  EXPECT_EQ(allReaderThemes.size(), 11u);
  EXPECT_FALSE(readerThemeFromRaw(11));
  EXPECT_FALSE(readerThemeFromRaw(-1));
  EXPECT_EQ(readerThemeFromRaw(5), ReaderTheme::night);
  EXPECT_EQ(backgroundColor(ReaderTheme::night), (ReaderColor{0, 0, 0, 1}));
  EXPECT_EQ(textColor(ReaderTheme::night), (ReaderColor{0.6, 0.6, 0.6, 1}));
  EXPECT_EQ(backgroundColor(ReaderTheme::ash), ReaderColor::rgb255(211, 214, 214));
  EXPECT_EQ(textColor(ReaderTheme::blue), ReaderColor::rgb255(32, 41, 50));
  // Indexed by raw value, so this order must match the enum's numbers.
  const char* names[] = {"mist", "paper", "green", "blue", "wheat", "night", "ivory", "ash", "sepia", "sage", "rose"};
  for (const auto theme : allReaderThemes) {
    EXPECT_EQ(titleKey(theme), std::string("reader.theme.") + names[toRaw(theme)]);
    const auto background = backgroundColor(theme);
    // Only night is dark.
    EXPECT_EQ(background.red + background.green + background.blue < 1.5, theme == ReaderTheme::night);
  }
}

TEST(Themes, BackgroundTexturesByRawValue) {
  EXPECT_EQ(allReaderBackgroundTextures.size(), 10u);
  // Valid raw values run from -1 to 8, so -2 and 9 sit just outside either end. The -1 means a raw
  // value cannot serve directly as an array index.
  for (const auto raw : {-2, 9, 100}) EXPECT_FALSE(readerBackgroundTextureFromRaw(raw)) << raw;
  EXPECT_EQ(readerBackgroundTextureFromRaw(-1), ReaderBackgroundTexture::followTheme);
  EXPECT_EQ(readerBackgroundTextureFromRaw(8), ReaderBackgroundTexture::desert);

  const auto follow = ReaderBackgroundTexture::followTheme;
  EXPECT_FALSE(assetName(follow));
  EXPECT_FALSE(baseColor(follow));
  EXPECT_FALSE(matchingTheme(follow));
  EXPECT_EQ(fallbackColor(follow).alpha, 0);
  EXPECT_EQ(titleKey(follow), "reader.background.followTheme");
  EXPECT_EQ(noteKey(ReaderBackgroundTexture::desert), "reader.background.desertNote");

  EXPECT_EQ(assetName(ReaderBackgroundTexture::mistBlue), "reader_bg_mist_blue");
  EXPECT_EQ(fallbackColor(ReaderBackgroundTexture::nightSky), ReaderColor::rgb255(17, 23, 32));
  EXPECT_EQ(baseColor(ReaderBackgroundTexture::nightSky), ReaderColor::rgb255(220, 225, 215));
  EXPECT_EQ(matchingTheme(ReaderBackgroundTexture::mistBlue), ReaderTheme::blue);
  EXPECT_EQ(matchingTheme(ReaderBackgroundTexture::waterfall), ReaderTheme::blue);
  for (const auto texture : allReaderBackgroundTextures)
    EXPECT_EQ(readerBackgroundTextureFromRaw(toRaw(texture)), texture);
}

TEST(FontFamilies, RawValuesFilesAndLocations) {
  EXPECT_EQ(readerFontFamilyFromRaw("marloWenKai"), ReaderFontFamily::marloWenKai);
  EXPECT_FALSE(readerFontFamilyFromRaw("MarloWenKai"));
  EXPECT_FALSE(readerFontFamilyFromRaw(""));
  EXPECT_FALSE(fileName(ReaderFontFamily::system));
  EXPECT_FALSE(defaultDownloadURL(ReaderFontFamily::system));
  EXPECT_EQ(pickerTitleKey(ReaderFontFamily::system), "reader.font.systemPicker");
  for (const auto family : downloadableReaderFontFamilies) {
    const auto url = std::string(*defaultDownloadURL(family));
    EXPECT_TRUE(url.starts_with("https://"));
    // The address must end in the very name the file is stored under.
    EXPECT_TRUE(url.ends_with("/" + std::string(*fileName(family)))) << url;
    EXPECT_EQ(pickerTitleKey(family), titleKey(family));
  }
}

} // namespace
