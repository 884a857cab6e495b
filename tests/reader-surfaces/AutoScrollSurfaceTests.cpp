// The automatic scrolling strip and the cover progress veil in real windows
// with frames the test steps: the strip's start delay and speed, its blocks
// built ahead and let go behind, its reports once per row count, a new
// session back at the top, whole-block appends and redraws; the veil's frame
// cap, its idle clock and its drawn height.
#include <gtest/gtest.h>

#include <set>

#include "ManualFrames.h"
#include "SurfaceWindow.h"
#include "reader/surfaces/ReaderAutoPageCoverProgress.h"
#include "reader/surfaces/ReaderContinuousAutoScrollSurface.h"

using namespace reader;

namespace {

// Also the height of the viewport and of the test window, so one row fills the screen and an
// offset of n * 200 puts row n at the top.
constexpr int rowHeight = 200;

// Each row is a single page in a chunk of its own, so the chunk index is the row number plus
// firstChunk. The render callback picks its colour from that index, and a different firstChunk
// yields rows that differ from an earlier set.
std::vector<ReaderAutoScrollItem> rowsOf(int count, int firstChunk = 0) {
  std::vector<ReaderAutoScrollItem> rows;
  for (int i = 0; i < count; ++i) {
    ReaderPageSlice page{firstChunk + i, {0, 10}, "row", {}, true, false};
    rows.push_back({{firstChunk + i, 0, {page}}, {{page}}});
  }
  return rows;
}

// Records what the strip reports. The callbacks made by values() hold a pointer to this object, so
// it must stay in place for as long as the strip uses them. The frames come before the strip
// because the strip is constructed from them.
struct StripScreen {
  std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
  ReaderContinuousAutoScrollSurface strip{frames};
  std::vector<std::int64_t> shown;
  int moreRequests = 0;
  int endReports = 0;
  ReaderContinuousAutoScrollValues values(std::vector<ReaderAutoScrollItem> rows, std::int64_t session,
                                          std::string revision = "r1", double speed = 100) {
    // Rows with an even chunk index are drawn red and odd ones blue, so one pixel tells which row
    // is at a given height.
    ReaderContinuousAutoScrollValues v;
    v.items = std::move(rows);
    v.viewportHeight = rowHeight;
    v.pointsPerSecond = speed;
    v.sessionID = session;
    v.renderRevision = std::move(revision);
    v.render = [](const ReaderAutoScrollSpread& spread) {
      const bool even = spread.pages.front().chunkIndex % 2 == 0;
      return std::make_unique<ColourPage>(even ? Gdk::RGBA("red") : Gdk::RGBA("blue"));
    };
    v.didShowItem = [this](std::int64_t row) { shown.push_back(row); };
    v.requestMore = [this] { ++moreRequests; };
    v.reachedEnd = [this] { ++endReports; };
    return v;
  }
  // Frames of 40 ms until `seconds` have passed.
  void run(double seconds) {
    // The small tolerance stops rounding in the repeated sum from adding a frame: run(0.32) gives
    // exactly 8 frames.
    for (double t = 0; t < seconds - 1e-9; t += 0.04) frames->frameAfter(0.04);
  }
};

// The window is torn down before the screen it shows, since the strip is a member of the screen
// and not owned by the window.
struct AutoScrollSurface : ::testing::Test {
  StripScreen screen;
  std::unique_ptr<SurfaceWindow> shown;
  void SetUp() override { shown = std::make_unique<SurfaceWindow>(screen.strip, 300, rowHeight); }
  void TearDown() override { shown.reset(); }
};

} // namespace

TEST_F(AutoScrollSurface, GlidesAfterTheStartDelayAndKeepsOnlyTheBlocksAroundTheTopRow) {
  screen.strip.update(screen.values(rowsOf(40), 1));
  EXPECT_EQ(screen.shown, std::vector<std::int64_t>{0});
  // A block holds 8 rows, so the 40 rows make 5 blocks, and only the first three are built at the
  // start.
  EXPECT_EQ(screen.strip.builtBlocks(), (std::vector<std::int64_t>{0, 1, 2}));
  screen.run(0.32);
  EXPECT_DOUBLE_EQ(screen.strip.offset(), 0) << "the strip waits 0.36 s";
  // After 1.32 s in all, 0.36 s of them spent waiting, the strip has moved about 96 points. Row 0
  // still covers the top pixel, and the pixel at 195 lies about 291 points down the strip, in row
  // 1.
  screen.run(1.0);
  EXPECT_GT(screen.strip.offset(), 50);
  EXPECT_LT(screen.strip.offset(), 100.5) << "100 points a second";
  auto pixels = shown->render(screen.strip);
  EXPECT_EQ(pixels.at(150, 10), (std::array<int, 3>{255, 0, 0})) << "row 0 still at the top";
  EXPECT_EQ(pixels.at(150, rowHeight - 5), (std::array<int, 3>{0, 0, 255})) << "row 1 comes up from below";
  // Brings the offset to roughly 1,900 points, which puts row 9 at the top. That row is in block
  // 1, so block 0 must be gone.
  screen.run(18);
  EXPECT_GE(screen.strip.visibleRow(), 8);
  EXPECT_EQ(screen.strip.builtBlocks().front(), screen.strip.visibleRow() / 8) << "blocks above were let go";
  const auto before = screen.strip.blockBuilds();
  screen.frames->frameAfter(2.0); // a stall moves at most 0.05 s worth
  screen.frames->frameAfter(0.0);
  EXPECT_EQ(screen.strip.blockBuilds(), before);
}

TEST_F(AutoScrollSurface, ReportsMoreAndTheEndOncePerRowCountAndAppendsWholeBlocks) {
  screen.strip.update(screen.values(rowsOf(16), 1, "r1", 320));
  // The last row reaches the top after 15 * 200 = 3,000 points, under 10 s at this speed. The
  // remaining time shows that neither report is repeated while the strip stands still.
  screen.run(60);
  EXPECT_EQ(screen.moreRequests, 1);
  EXPECT_EQ(screen.endReports, 1);
  EXPECT_DOUBLE_EQ(screen.strip.offset(), 15.0 * rowHeight) << "the last row stays at the top";
  EXPECT_EQ(screen.shown.back(), 15);
  const auto built = screen.strip.blockBuilds();
  // The same session with 24 rows keeps the offset and adds one block of 8. The new row count also
  // allows one further report of each kind.
  screen.strip.update(screen.values(rowsOf(24), 1, "r1", 320));
  EXPECT_EQ(screen.strip.blockBuilds(), built + 1) << "only the appended block is built";
  screen.run(60);
  EXPECT_EQ(screen.moreRequests, 2);
  EXPECT_EQ(screen.endReports, 2);
  // A new look draws the rows again where the strip stands.
  const double offset = screen.strip.offset();
  // Only the render revision differs here, which rebuilds blocks without starting a new session.
  screen.strip.update(screen.values(rowsOf(24), 1, "r2", 320));
  EXPECT_GT(screen.strip.blockBuilds(), built + 1);
  EXPECT_DOUBLE_EQ(screen.strip.offset(), offset);
}

TEST_F(AutoScrollSurface, ANewSessionStartsAtTheTopAndAStripThatCannotMoveAsksForNoFrames) {
  screen.strip.update(screen.values(rowsOf(20), 1));
  screen.run(3);
  ASSERT_GT(screen.strip.offset(), 0);
  // Cleared so that the list below holds only what the second session reports.
  screen.shown.clear();
  screen.strip.update(screen.values(rowsOf(20, 5), 2));
  EXPECT_DOUBLE_EQ(screen.strip.offset(), 0);
  EXPECT_EQ(screen.shown, std::vector<std::int64_t>{0});
  screen.strip.update(screen.values(rowsOf(1), 3));
  EXPECT_FALSE(screen.strip.isTicking()) << "one row never moves";
  // A speed of zero or below leaves the strip still even with rows to spare. The last update, at a
  // speed of 20, shows that frames are asked for again.
  screen.strip.update(screen.values(rowsOf(20), 4, "r1", 0));
  EXPECT_FALSE(screen.strip.isTicking());
  screen.strip.update(screen.values(rowsOf(20), 5, "r1", -3));
  EXPECT_FALSE(screen.strip.isTicking());
  screen.strip.update(screen.values(rowsOf(20), 6, "r1", 20));
  EXPECT_TRUE(screen.strip.isTicking());
}

TEST(AutoPageCoverProgressView, RedrawsAtMostSixtyTimesASecondOnlyWhileAnIntervalRuns) {
  auto frames = std::make_shared<ManualFrames>();
  ReaderAutoPageCoverProgress veil(frames);
  SurfaceWindow window(veil, 300, 800);
  EXPECT_FALSE(veil.isTicking()) << "no interval: no clock";
  veil.update({frames->time, 10, ReaderTheme::paper});
  EXPECT_TRUE(veil.isTicking());
  // The time is read after each of the 120 frames, and a frame without a redraw repeats the last
  // value. The size of the set is thus the number of different times drawn in one second.
  std::set<double> drawn;
  for (int i = 0; i < 120; ++i) {
    frames->frameAfter(1.0 / 120);
    drawn.insert(veil.drawnTime());
  }
  EXPECT_LE(drawn.size(), 61u);
  EXPECT_GE(drawn.size(), 55u);
  veil.update({std::nullopt, 10, ReaderTheme::paper});
  EXPECT_FALSE(veil.isTicking());
  // The start time is present this time, so the zero duration alone has to stop the clock.
  veil.update({frames->time + 5, 0, ReaderTheme::paper});
  EXPECT_FALSE(veil.isTicking()) << "a zero duration stops the clock";
}

TEST(AutoPageCoverProgressView, DrawsTheVeilDownToTheElapsedShare) {
  auto frames = std::make_shared<ManualFrames>();
  Gtk::Overlay page;
  ColourPage white(Gdk::RGBA("white"));
  ReaderAutoPageCoverProgress veil(frames);
  page.set_child(white);
  page.add_overlay(veil);
  SurfaceWindow window(page, 300, 800);
  // Half of the 10 s have passed, and the 0.02 s frame brings the share to 0.502. Over 800 points
  // the edge lies near 402, which is why the handle is looked for at that height.
  veil.update({frames->time - 5, 10, ReaderTheme::paper});
  frames->frameAfter(0.02);
  auto pixels = window.render(page);
  // The veil darkens white to about nine tenths, or 229.5 of 255.
  EXPECT_NEAR(pixels.at(150, 200)[0], 255 * 0.9, 3) << "the veil covers the top half";
  EXPECT_EQ(pixels.at(150, 600)[0], 255) << "the bottom half is clear";
  EXPECT_LT(pixels.at(3, 402)[0], 240) << "the handle points at the line";
  EXPECT_FALSE(veil.get_can_target()) << "taps pass through to the page";
}
