// The plain arithmetic behind automatic paging and the moving surfaces: the
// cover interval and scroll speed tables, the veil, the curl's cylinder, the
// strip's motion, the rows built across chunks, the backdrop cache, and the
// curl page identities and tap zones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "reader/surfaces/ReaderAutoPageCoverProgress.h"
#include "reader/surfaces/ReaderAutoScrollItem.h"
#include "reader/surfaces/ReaderAutoScrollMotion.h"
#include "reader/surfaces/ReaderCurlBackdropCache.h"
#include "reader/surfaces/ReaderPageCurlGeometry.h"
#include "reader/textreader/TextReaderAutoPaging.h"
#include "reader/textreader/TextReaderCurlPages.h"

using namespace reader;

namespace {

// Page i of a chunk starts at i * 100 and is 100 long, so three pages start at 0, 100 and 200. The
// row identity test further down depends on these numbers.
std::vector<ReaderPageSlice> chunkPages(std::int64_t chunk, int count) {
  std::vector<ReaderPageSlice> pages;
  for (int i = 0; i < count; ++i) pages.push_back({chunk, {i * 100, 100}, "page", {}, true, false});
  return pages;
}

// Chunks of the given page counts; `known` tells which are already paginated.
ReaderAutoScrollPageSource bookOf(std::vector<int> counts, std::vector<bool> known = {}, std::int64_t spread = 1) {
  // Both lambdas copy counts, because the source is used after bookOf has returned. This first one
  // gives the pages of a chunk on request, and an empty list outside the book is what lets the row
  // builder stop.
  return {[counts](std::int64_t chunk) {
            // The range check comes before the cast to size_t, which would turn a negative chunk
            // into a huge index.
            if (chunk < 0 || chunk >= static_cast<std::int64_t>(counts.size())) return std::vector<ReaderPageSlice>{};
            return chunkPages(chunk, counts[static_cast<std::size_t>(chunk)]);
          },
          [counts, known](std::int64_t chunk) -> std::optional<std::vector<ReaderPageSlice>> {
            // The second lookup only tells what is already paginated: nullopt means not known,
            // where the first lookup would still give the pages.
            if (chunk < 0 || chunk >= static_cast<std::int64_t>(counts.size())) return std::nullopt;
            // An empty list means every chunk is known, so known needs one flag per chunk only
            // when it is given at all.
            if (!known.empty() && !known[static_cast<std::size_t>(chunk)]) return std::nullopt;
            return chunkPages(chunk, counts[static_cast<std::size_t>(chunk)]);
          },
          spread};
}

} // namespace

// Two straight slopes meet at speed 10. Up to there each step takes off 1.2 s, so speed 5 gives
// 15.8 - 4 * 1.2 = 11.0; above it each step takes off 0.3125 s, so 16 gives 5 - 6 * 0.3125 =
// 3.125. Speeds outside 1 to 16 read as the nearer end.
TEST(AutoPagingTables, CoverIntervalFollowsTheSpeedTableAndReadsBadSpeedsAsTheNearestEnd) {
  const std::pair<double, double> table[] = {{1, 15.8},    {2, 14.6},   {3, 13.4},    {4, 12.2},   {5, 11.0},
                                             {6, 9.8},     {7, 8.6},    {8, 7.4},     {9, 6.2},    {10, 5.0},
                                             {11, 4.6875}, {12, 4.375}, {13, 4.0625}, {14, 3.75},  {15, 3.4375},
                                             {16, 3.125},  {0, 15.8},   {-3, 15.8},   {20, 3.125}, {0.5, 15.8}};
  for (const auto& [speed, seconds] : table)
    EXPECT_NEAR(TextReaderAutoPaging::coverInterval(speed), seconds, 1e-9) << speed;
  // NaN compares false with both limits, so a plain clamp would pass it on; it has to come out as
  // the slow end. Infinity reads as the fast end.
  EXPECT_NEAR(TextReaderAutoPaging::coverInterval(std::numeric_limits<double>::quiet_NaN()), 15.8, 1e-9);
  EXPECT_NEAR(TextReaderAutoPaging::coverInterval(std::numeric_limits<double>::infinity()), 3.125, 1e-9);
}

TEST(AutoPagingTables, ScrollSpeedIsTwentyPointsPerStepCappedAtSixteen) {
  // The speed is held to 1 to 16 before it is multiplied by 20: 20 becomes 16 and gives 320, while
  // 0.5 becomes 1 and gives 20.
  const std::pair<double, double> table[] = {{5, 100}, {16, 320}, {20, 320}, {0.5, 20}, {0, 20}, {1, 20}, {10, 200}};
  for (const auto& [speed, points] : table) EXPECT_DOUBLE_EQ(autoScrollPointsPerSecond(speed), points) << speed;
  EXPECT_DOUBLE_EQ(autoScrollPointsPerSecond(std::numeric_limits<double>::quiet_NaN()), 20);
}

TEST(CoverProgressVeil, ProgressIsClampedAndNeedsAStartAndADuration) {
  // Start 100 and duration 10: at 105 the share is 5 / 10. At 90 it would be -1 and at 130 it
  // would be 3, so both ends of the clamp are reached.
  ReaderAutoPageCoverProgressValues values{100.0, 10, ReaderTheme::paper};
  EXPECT_DOUBLE_EQ(autoPageCoverProgress(values, 105), 0.5);
  EXPECT_DOUBLE_EQ(autoPageCoverProgress(values, 90), 0);  // started in the future
  EXPECT_DOUBLE_EQ(autoPageCoverProgress(values, 130), 1); // ran out long ago
  EXPECT_TRUE(autoPageCoverClockRuns(values));
  // One case without a start, one with a zero duration and one with a negative duration. Each must
  // give 0 instead of dividing, and must keep the clock stopped.
  for (const auto& idle : {ReaderAutoPageCoverProgressValues{std::nullopt, 10, ReaderTheme::paper},
                           ReaderAutoPageCoverProgressValues{100.0, 0, ReaderTheme::paper},
                           ReaderAutoPageCoverProgressValues{100.0, -2, ReaderTheme::paper}}) {
    EXPECT_DOUBLE_EQ(autoPageCoverProgress(idle, 105), 0);
    EXPECT_FALSE(autoPageCoverClockRuns(idle)) << "no redraws while no interval runs";
  }
}

TEST(CoverProgressVeil, HalfwayOnAnEightHundredPointPageAndTheNightColours) {
  // The fill is 0.5 * 800 = 400, which is the veil's height and the top of the edge line. The
  // handle is 14 high and centred on that edge, so it starts at 400 - 7 = 393.
  const auto layout = autoPageVeilLayout(0.5, {600, 800}, ReaderTheme::paper);
  EXPECT_EQ(layout.veil, (ReaderRect{0, 0, 600, 400}));
  EXPECT_EQ(layout.edgeLine, (ReaderRect{0, 400, 600, 1.5}));
  EXPECT_EQ(layout.handle, (ReaderRect{0, 393, 36, 14}));
  EXPECT_DOUBLE_EQ(layout.veilColor.alpha, 0.10);
  EXPECT_DOUBLE_EQ(layout.lineColor.alpha, 0.28);
  EXPECT_DOUBLE_EQ(layout.handleColor.alpha, 0.34);
  const auto night = autoPageVeilLayout(0, {600, 800}, ReaderTheme::night);
  EXPECT_DOUBLE_EQ(night.veil.height, 0);
  EXPECT_DOUBLE_EQ(night.handle.y, -7) << "at fill 0 the handle sits half above the top";
  EXPECT_DOUBLE_EQ(night.veilColor.alpha, 0.32);
  EXPECT_DOUBLE_EQ(night.lineColor.alpha, 0.36);
  EXPECT_DOUBLE_EQ(night.handleColor.alpha, 0.44);
  EXPECT_EQ(night.lineColor.red, textColor(ReaderTheme::night).red);
}

// The first argument is the distance from the axis along the paper, not a place on the screen.
// With r = 20 a quarter turn uses 31.4 points and reaches 320, a half turn uses 62.8 and is back
// at 300, and 50 points more lie flat to the left at 250.
TEST(PageCurlGeometry, ColumnsWrapRoundTheCylinderThenLieFlatOnTop) {
  const double r = 20;
  const double axis = 300;
  EXPECT_DOUBLE_EQ(curlColumnPosition(0, axis, r), axis);
  EXPECT_NEAR(curlColumnPosition(std::numbers::pi * r / 2, axis, r), axis + r, 1e-9);
  EXPECT_NEAR(curlColumnPosition(std::numbers::pi * r, axis, r), axis, 1e-9);
  EXPECT_NEAR(curlColumnPosition(std::numbers::pi * r + 50, axis, r), axis - 50, 1e-9);
  EXPECT_DOUBLE_EQ(curlColumnPosition(-10, axis, r), axis - 10) << "left of the axis the page lies flat";
}

// Contiguous strips that begin at the flat width and end at the page width cover each curled
// column exactly once. The checks run over several progress values because the share of front and
// back strips changes as the page turns.
TEST(PageCurlGeometry, StripsCoverTheCurledColumnsOnceWithTheBackMirrored) {
  const double width = 400;
  for (const double progress : {0.1, 0.3, 0.5, 0.8, 0.97}) {
    const auto frame = curlFrame(width, progress, curlRadius(width), 3);
    ASSERT_FALSE(frame.strips.empty()) << progress;
    EXPECT_NEAR(frame.strips.front().sourceStart, frame.flatWidth, 1e-9);
    EXPECT_NEAR(frame.strips.back().sourceEnd, width, 1e-9);
    bool seenBack = false;
    for (std::size_t i = 0; i < frame.strips.size(); ++i) {
      const auto& strip = frame.strips[i];
      if (i > 0) {
        EXPECT_NEAR(strip.sourceStart, frame.strips[i - 1].sourceEnd, 1e-9) << "no gap, no overlap";
      }
      // A strip lands where the cylinder puts both its edges.
      EXPECT_NEAR(strip.destinationStart, curlColumnPosition(strip.sourceStart - frame.axis, frame.axis, frame.radius),
                  1e-6);
      // Past the quarter turn the position falls as the distance grows, so a back strip ends to
      // the left of where it starts. That reversal is the mirroring.
      EXPECT_NEAR(strip.destinationEnd(), curlColumnPosition(strip.sourceEnd - frame.axis, frame.axis, frame.radius),
                  1e-6);
      if (strip.isBack())
        seenBack = true;
      else
        EXPECT_FALSE(seenBack) << "fronts come before backs, so backs are drawn over them";
    }
    // A point on the cylinder is never further right than one radius from the axis.
    EXPECT_LE(frame.sheetRightEdge, frame.axis + frame.radius + 1e-9);
  }
  EXPECT_TRUE(curlFrame(width, 0, 40, 3).strips.empty()) << "at rest the page is flat";
  const auto gone = curlFrame(width, 1, 40, 3);
  // The larger of the two edges is compared because a mirrored strip has its right edge at
  // destinationStart.
  for (const auto& strip : gone.strips) EXPECT_LE(std::max(strip.destinationStart, strip.destinationEnd()), 1e-9);
}

// The numbers fit together: at 100 points a second a capped step is 5 points, that is 0.05 s. With
// three rows of 100 the last row reaches the top at offset 200, which is where the motion has to
// stop.
TEST(AutoScrollMotion, WaitsAfterAStartCapsStallsAndStopsAtTheLastRow) {
  ReaderAutoScrollMotion motion;
  motion.setRowCount(3);
  motion.setRowHeight(100);
  motion.setPointsPerSecond(100);
  EXPECT_EQ(motion.startSession(10).shownRow, 0);
  motion.frame(10.2, 100);
  motion.frame(10.3, 100);
  EXPECT_DOUBLE_EQ(motion.offset(), 0) << "still in the 0.36 s wait";
  motion.frame(10.4, 100); // sets the time base
  motion.frame(12.4, 100); // two seconds later: one capped step
  EXPECT_NEAR(motion.offset(), 5, 1e-9);
  double t = 12.4;
  std::vector<std::int64_t> shown;
  int ends = 0;
  for (int i = 0; i < 200; ++i) {
    // Steps of 0.04 s stay under the cap and move 4 points each. The remaining 195 points take 49
    // frames, and the other frames show that the end is reported once and the offset holds.
    t += 0.04;
    auto events = motion.frame(t, 100);
    if (events.shownRow) shown.push_back(*events.shownRow);
    ends += events.reachedEnd;
  }
  EXPECT_DOUBLE_EQ(motion.offset(), 200) << "the last row stays at the top";
  // Row 0 is missing here because startSession already reported it.
  EXPECT_EQ(shown, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(ends, 1);
  // A fourth row moves the last offset from 200 to 300, another 25 frames away.
  motion.setRowCount(4);
  bool endAgain = false;
  for (int i = 0; i < 100; ++i) endAgain |= motion.frame(t += 0.04, 100).reachedEnd;
  EXPECT_TRUE(endAgain) << "more rows arm the end report again";
}

TEST(AutoScrollMotion, AsksForMoreOncePerRowCountAndSnapsHalfAPoint) {
  ReaderAutoScrollMotion motion;
  motion.setRowCount(24);
  motion.setRowHeight(10);
  motion.setPointsPerSecond(100);
  motion.startSession(0);
  int requests = 0;
  double t = 1;
  // One second is past the starting wait, so this frame only sets the time base. Each later 0.01 s
  // frame moves one point.
  motion.frame(t, 10);
  std::optional<std::int64_t> firstRequestRow;
  // The request is due at row 24 - 12 = 12, near offset 120. Running on to 150 shows that it isn't
  // repeated while the row count stays the same.
  while (motion.offset() < 150) {
    auto events = motion.frame(t += 0.01, 10);
    if (events.requestMore && !firstRequestRow) firstRequestRow = motion.visibleRow();
    requests += events.requestMore;
  }
  EXPECT_EQ(firstRequestRow, 12) << "12 rows left below the top row";
  EXPECT_EQ(requests, 1);
  // With 32 rows the next request is due at row 20, near offset 200, so the loop runs to 205.
  motion.setRowCount(32);
  while (motion.offset() < 205) requests += motion.frame(t += 0.01, 10).requestMore;
  EXPECT_EQ(requests, 2);

  ReaderAutoScrollMotion snap;
  snap.setRowCount(5);
  snap.setRowHeight(100);
  snap.setPointsPerSecond(1990); // one capped step: 99.5 points
  snap.startSession(0);
  snap.frame(1, 100);
  // The frame at 1 sets the time base, and the 0.1 s after it is capped to 0.05 s. The top then
  // stands half a point short of row 1 at 100.
  EXPECT_EQ(snap.frame(1.1, 100).shownRow, 1) << "99.5 points counts as the next row";
  EXPECT_FALSE(ReaderAutoScrollMotion().wantsFrames());
  snap.setPointsPerSecond(-4);
  EXPECT_FALSE(snap.wantsFrames()) << "a negative speed stands";
}

TEST(AutoScrollRows, BuildAcrossChunksAndStopAtTheEndOfTheText) {
  // Starting at page 1 of chunk 0 leaves two pages there, two in chunk 1 and one in chunk 2: five
  // rows, far below the limit of 48. The limit only cuts the list in the later call that passes 2.
  const auto source = bookOf({3, 2, 1});
  const auto rows = buildAutoScrollItems({0, 1, chunkPages(0, 3)}, 48, source);
  std::vector<std::pair<std::int64_t, std::int64_t>> positions;
  for (const auto& row : rows) positions.emplace_back(row.target.chunkIndex, row.target.pageIndex);
  EXPECT_EQ(positions, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}}));
  EXPECT_EQ(buildAutoScrollItems({0, 0, chunkPages(0, 3)}, 2, source).size(), 2u);
  EXPECT_EQ(buildAutoScrollItems({2, 0, chunkPages(2, 1)}, 48, source).size(), 1u) << "the last spread: one row";
  // The flag tells whether the whole text is there. On the last spread it alone decides, as it
  // does without any target; before the last spread there is more in either case.
  EXPECT_FALSE(autoScrollHasMore(ReaderPageTarget{2, 0, chunkPages(2, 1)}, true, source));
  EXPECT_TRUE(autoScrollHasMore(ReaderPageTarget{2, 0, chunkPages(2, 1)}, false, source)) << "the book still loads";
  EXPECT_TRUE(autoScrollHasMore(ReaderPageTarget{1, 1, chunkPages(1, 2)}, true, source));
  EXPECT_TRUE(autoScrollHasMore(std::nullopt, false, source));
  EXPECT_FALSE(autoScrollHasMore(std::nullopt, true, source));
  // Rows are counted in blocks of eight, rounded up, so the ninth row opens a second block.
  EXPECT_EQ(autoScrollBlockCount(0), 0);
  EXPECT_EQ(autoScrollBlockCount(8), 1);
  EXPECT_EQ(autoScrollBlockCount(9), 2);
}

TEST(AutoScrollRows, TwoPageRowsCompleteAChunkWithTheNextOnlyWhenItsPagesAreKnown) {
  // Five pages in pairs give three rows: pages 0 and 1 of chunk 0, page 2 with page 0 of chunk 1,
  // and page 1 of chunk 1 alone.
  const auto known = bookOf({3, 2}, {true, true}, 2);
  const auto rows = buildAutoScrollItems({0, 0, chunkPages(0, 3)}, 48, known);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].spread.pages.size(), 2u);
  EXPECT_EQ(rows[1].spread.pages[1].chunkIndex, 1) << "page 3 of chunk 0 beside page 1 of chunk 1";
  // Chunk 1 exists but isn't known yet, so the row has to keep its single page instead of making
  // the chunk be paginated.
  const auto unknown = bookOf({3, 2}, {true, false}, 2);
  EXPECT_EQ(buildAutoScrollItems({0, 2, chunkPages(0, 3)}, 1, unknown)[0].spread.pages.size(), 1u);
  // After two leading numbers comes one part for each page, joined by a bar. A part holds the
  // chunk, the start and the length, so the second page reads 0:100:100.
  EXPECT_EQ(rows[0].id(), "0:0:0:0:100:0|0:100:100:0");
}

TEST(CurlBackdropCache, KeepsSixEntriesAndAtMostFortyEightMebibytes) {
  ReaderCurlBackdropCache cache;
  auto texture = [](int w, int h) {
    std::vector<guint8> pixels(static_cast<std::size_t>(w * h * 4), 0x80);
    // The bytes object copies the pixels and the texture keeps its own reference to it, so the
    // local vector may go away. The wrap takes over the reference the constructor returned.
    auto bytes = Glib::Bytes::create(pixels.data(), pixels.size());
    return Glib::wrap(gdk_memory_texture_new(w, h, GDK_MEMORY_DEFAULT, bytes->gobj(), static_cast<gsize>(w * 4)));
  };
  EXPECT_EQ(ReaderCurlBackdropCache::key("paper", 1640, 2360), "paper:1640:2360");
  // Eight small textures are far below the byte limit, so only the entry limit acts and k2 to k7
  // stay.
  for (int i = 0; i < 8; ++i) cache.insert("k" + std::to_string(i), texture(4, 4));
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_FALSE(cache.find("k0")) << "least recently used out first";
  EXPECT_TRUE(cache.find("k7"));
  cache.clear();
  cache.insert("a", texture(2048, 2048)); // 16 MiB each
  cache.insert("b", texture(2048, 2048));
  // This lookup is also a use: it puts a ahead of b. Three textures of 16 MiB fill the 48 MiB
  // exactly, so d pushes one out, and that must now be b.
  EXPECT_TRUE(cache.find("a"));
  cache.insert("c", texture(2048, 2048));
  cache.insert("d", texture(2048, 2048));
  EXPECT_LE(cache.bytes(), ReaderCurlBackdropCache::maximumBytes);
  EXPECT_FALSE(cache.find("b")) << "the one used longest ago went";
  EXPECT_TRUE(cache.find("a"));
}

TEST(CurlPages, IdentityChangesWithEveryPartAndTapsFollowTheZones) {
  TextReaderCurlPageIdentity identity{3, 1, 1, "L", {16, 64, 300, 500}, {0, 0, 400, 700}, 1, -1, "", -1, 0, 2, 9};
  const auto base = curlPageID(identity);
  // Rectangles are written in hundredths, so 16 becomes 1600. The empty find query leaves two
  // colons side by side.
  EXPECT_EQ(base, "3:1:1:L:1600,6400,30000,50000:0,0,40000,70000:1:-1::-1:0:2:9");
  auto typed = identity;
  typed.findQuery = "moon";
  EXPECT_NE(curlPageID(typed), base) << "a find query redraws the pages";
  auto empty = identity;
  empty.layoutID.clear();
  // An empty layout identity is written as a word, so the field is still visible in the string.
  EXPECT_NE(curlPageID(empty).find(":empty:"), std::string::npos);
  EXPECT_EQ(curlBackgroundID(5, -1), "5:-1");

  // On this size 80 % of the height is 480, so the middle tap at 550 turns the page while the one
  // at 100 shows the controls.
  const ReaderSize size{300, 600};
  TextReaderCurlTapState state{false, false, true, true};
  EXPECT_EQ(curlTapAction({10, 10}, size, state), ReaderNativeCurlTapAction::previous);
  EXPECT_EQ(curlTapAction({150, 100}, size, state), ReaderNativeCurlTapAction::showControls);
  EXPECT_EQ(curlTapAction({150, 550}, size, state), ReaderNativeCurlTapAction::next) << "middle, below 80 %";
  EXPECT_EQ(curlTapAction({250, 100}, size, state), ReaderNativeCurlTapAction::next);
  // A zone that would turn the page answers none when that turn isn't possible; it doesn't fall
  // back to the controls.
  state.canTurnForward = false;
  state.canTurnBackward = false;
  EXPECT_EQ(curlTapAction({150, 550}, size, state), ReaderNativeCurlTapAction::none);
  EXPECT_EQ(curlTapAction({10, 10}, size, state), ReaderNativeCurlTapAction::none);
  // Either of the first two flags blocks taps by itself, even though both turns are possible.
  EXPECT_EQ(curlTapAction({150, 100}, size, {true, false, true, true}), ReaderNativeCurlTapAction::none);
  EXPECT_EQ(curlTapAction({250, 100}, size, {false, true, true, true}), ReaderNativeCurlTapAction::none);
}
