/*
 * Checks how a container is divided into page frames, first evenly and then around hinges, folds,
 * covered areas and the keyboard. Most tests go through the spread helper, which fixes a container
 * of 1000 by 800 and a gap of 32, so the expected frames can be worked out by hand. Panes are the
 * columns or free areas before the vertical insets are taken off, and page frames are what is left
 * after that. The keyboard is applied to a finished geometry and gives back a new one to compare.
 */
#include <gtest/gtest.h>

#include <limits>

#include "reader/layout/ReaderSpreadGeometry.h"

namespace {

using reader::ReaderRect;
using reader::ReaderSize;
using reader::ReaderSpreadGeometry;
using Insets = ReaderSpreadGeometry::Insets;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// The two horizontal insets come first, then the two vertical ones: pages start at x 40 and y 30.
const Insets margins{40, 40, 30, 30};

// Divisions are lines the pages part at, occlusions are areas they must stay out of. Both are
// empty by default, which gives the plain even spread.
ReaderSpreadGeometry spread(std::int64_t count, std::vector<ReaderRect> divisions = {},
                            std::vector<ReaderRect> occlusions = {}, Insets insets = margins,
                            double minimumPageWidth = 120) {
  return ReaderSpreadGeometry::make({1000, 800}, count, insets, 32, minimumPageWidth, divisions, occlusions);
}

TEST(SpreadGeometry, EvenSpreadSplitsTheWidth) {
  const auto two = spread(2);
  // 1000 less 80 of insets and the gap of 32 leaves 888, so 444 a page; the height is 800 - 60.
  // The second page starts at 40 + 444 + 32 = 516.
  EXPECT_EQ(two.viewport, (ReaderSize{444, 740}));
  EXPECT_EQ(two.pageFrames, (std::vector<ReaderRect>{{40, 30, 444, 740}, {516, 30, 444, 740}}));
  EXPECT_EQ(two.paneFrames, (std::vector<ReaderRect>{{40, 0, 444, 800}, {516, 0, 444, 800}}));
  EXPECT_EQ(two.gap, 32);
  EXPECT_EQ(two.spreadCount, 2);
  EXPECT_FALSE(two.avoidsReservedRegions);

  // Insets taller than the container leave a page of 160, never a negative one.
  EXPECT_EQ(spread(1, {}, {}, {40, 40, 500, 500}).viewport.height, 160);
  // A count below one is taken as one page, which needs no gap and gets the full 1000 - 80 = 920.
  for (const std::int64_t count : {0, -1}) {
    const auto one = spread(count);
    EXPECT_EQ(one.spreadCount, 1);
    EXPECT_EQ(one.gap, 0);
    EXPECT_EQ(one.pageFrames.size(), 1u);
    EXPECT_EQ(one.viewport.width, 920);
  }
}

TEST(SpreadGeometry, VerticalHingeMakesTwoCentredPages) {
  // One page is asked for, but the hinge makes two. The gap is centred on it, 16 to each side of
  // 500, so the pages end at 484 and begin again at 516.
  const auto hinge = spread(1, {{500, 0, 0, 800}}, {}, {0, 0, 30, 30});
  ASSERT_EQ(hinge.pageFrames.size(), 2u);
  EXPECT_EQ(hinge.spreadCount, 2);
  EXPECT_TRUE(hinge.avoidsReservedRegions);
  EXPECT_EQ(hinge.paneFrames, (std::vector<ReaderRect>{{0, 0, 484, 800}, {516, 0, 484, 800}}));
  EXPECT_EQ(hinge.pageFrames, (std::vector<ReaderRect>{{0, 30, 484, 740}, {516, 30, 484, 740}}));
  EXPECT_EQ(hinge.gap, 32);

  // A hinge that only touches the content's edge is ignored.
  const auto edge = spread(1, {{40, 0, 0, 800}});
  EXPECT_FALSE(edge.avoidsReservedRegions);
  // A left side narrower than the narrowest page: one free page instead.
  const auto narrow = spread(1, {{100, 0, 0, 800}}, {}, {0, 0, 0, 0}, 200);
  EXPECT_EQ(narrow.spreadCount, 1);
  EXPECT_EQ(narrow.pageFrames, (std::vector<ReaderRect>{{116, 0, 884, 800}}));
}

TEST(SpreadGeometry, HorizontalDivisionsAndOcclusionsLeaveOneFreePage) {
  // Two pages are asked for, but a fold across leaves one. Above it 284 are free and below it 484,
  // so the lower area wins, and the insets of 10 then cut it to 464.
  const auto fold = spread(2, {{0, 300, 1000, 0}}, {}, {0, 0, 10, 10});
  EXPECT_EQ(fold.spreadCount, 1);
  EXPECT_TRUE(fold.avoidsReservedRegions);
  EXPECT_EQ(fold.paneFrames, (std::vector<ReaderRect>{{0, 316, 1000, 484}}));
  EXPECT_EQ(fold.pageFrames, (std::vector<ReaderRect>{{0, 326, 1000, 464}}));

  // Equal areas: the higher one wins, then the one further left.
  const auto middle = spread(1, {{0, 384, 1000, 32}}, {}, {0, 0, 0, 0});
  EXPECT_EQ(middle.paneFrames.front(), (ReaderRect{0, 0, 1000, 384}));
  const auto column = spread(1, {}, {{484, 0, 32, 800}}, {0, 0, 0, 0});
  EXPECT_EQ(column.paneFrames.front(), (ReaderRect{0, 0, 484, 800}));

  // Everything covered: no page at all.
  const auto covered = spread(1, {}, {{-10, -10, 2000, 2000}});
  // With no free area the list is empty, so code that uses the result must not count on a first
  // page.
  EXPECT_TRUE(covered.pageFrames.empty());
  EXPECT_EQ(covered.viewport, (ReaderSize{0, 0}));
}

TEST(SpreadGeometry, UnusableRegionsAreIgnored) {
  // Not a number, an endless width, an endless position and a rectangle without any extent. A
  // hinge of zero width is still valid because it has a height.
  const std::vector<ReaderRect> bad = {{nan, 0, 10, 10}, {0, 0, infinity, 10}, {-infinity, 0, 10, 10}, {500, 0, 0, 0}};
  EXPECT_EQ(spread(2, bad, bad), spread(2));
  EXPECT_FALSE(ReaderSpreadGeometry::isUsable({0, nan, 1, 1}));
  EXPECT_FALSE(ReaderSpreadGeometry::clip({0, 0, 10, 10}, {20, 20, 5, 5}));
  // A negative size is turned round first: the rectangle becomes {0, 0, 10, 10} and is then
  // clipped to 5 by 5.
  EXPECT_EQ(ReaderSpreadGeometry::clip({10, 10, -10, -10}, {0, 0, 5, 5}), (ReaderRect{0, 0, 5, 5}));
  // An inset of 80 is limited to the pane's height of 50 and -3 counts as 0, which leaves a page
  // of no height at y 50.
  EXPECT_EQ(ReaderSpreadGeometry::pageFrame({0, 0, 100, 50}, 80, -3), (ReaderRect{0, 50, 100, 0}));
  EXPECT_EQ(ReaderSpreadGeometry::pageFrame({0, 0, 100, 50}, nan, nan), (ReaderRect{0, 0, 100, 50}));
}

TEST(SpreadGeometry, KeyboardShortensThePages) {
  const auto even = spread(2, {}, {}, {0, 0, 30, 30});
  // The keyboard begins at 500 and 30 stay free above it, so pages end at 470 and are 440 high.
  // The panes keep their size.
  const auto shortened = even.avoidingKeyboard(ReaderRect{0, 500, 1000, 300}, 30, 0, 800);
  EXPECT_EQ(shortened.viewport.height, 440);
  for (const auto& page : shortened.pageFrames) EXPECT_EQ(page.maxY(), 470);
  EXPECT_EQ(shortened.paneFrames, even.paneFrames);

  // A keyboard wholly below the container, or none at all, must leave the geometry equal to the
  // one before.
  EXPECT_EQ(even.avoidingKeyboard(ReaderRect{0, 900, 1000, 100}, 30, 0, 800), even);
  EXPECT_EQ(even.avoidingKeyboard(std::nullopt, 30, 0, 800), even);
  const auto hidden = even.avoidingKeyboard(ReaderRect{0, 0, 1000, 800}, 30, 0, 800);
  EXPECT_TRUE(hidden.pageFrames.empty());
  EXPECT_EQ(hidden.viewport, (ReaderSize{0, 0}));

  // The frame ends at 770, which is 270 below the keyboard's top; less the 30 passed in, 240
  // remain.
  EXPECT_EQ(ReaderSpreadGeometry::keyboardOverlap(ReaderRect{0, 500, 1000, 300}, {0, 30, 500, 740}, 30), 240);
  EXPECT_EQ(ReaderSpreadGeometry::keyboardOverlap(std::nullopt, {0, 30, 500, 740}, 30), 0);
}

TEST(SpreadGeometry, KeyboardFrameNormalisation) {
  const ReaderRect container{0, 0, 1000, 800};
  // A frame no higher than the given 34 counts as no keyboard; one unit more and it is kept.
  EXPECT_FALSE(ReaderSpreadGeometry::normalizedKeyboardFrame({0, 766, 1000, 34}, container, 34));
  EXPECT_EQ(ReaderSpreadGeometry::normalizedKeyboardFrame({0, 765, 1000, 35}, container, 34),
            (ReaderRect{0, 765, 1000, 35}));
  // Parts outside the container are cut off on every side, so x -50 becomes 0 and the height of
  // 500 becomes 300.
  EXPECT_EQ(ReaderSpreadGeometry::normalizedKeyboardFrame({-50, 500, 2000, 500}, container, 0),
            (ReaderRect{0, 500, 1000, 300}));
  for (const ReaderRect bad : {ReaderRect{nan, 0, 10, 10}, ReaderRect{0, 0, infinity, 10}, ReaderRect{0, 0, 0, 10},
                               ReaderRect{0, 900, 10, 10}})
    EXPECT_FALSE(ReaderSpreadGeometry::normalizedKeyboardFrame(bad, container, 0));
}

TEST(SpreadGeometry, InsetsWiderThanTheContainer) {
  const auto squeezed = ReaderSpreadGeometry::make({300, 400}, 2, {400, 400, 10, 10}, 32, 120, {}, {});
  // Insets of 800 in a container of 300 would give a negative width; it stops at 1, and both pages
  // are kept.
  EXPECT_EQ(squeezed.viewport.width, 1);
  EXPECT_EQ(squeezed.pageFrames.size(), 2u);
  const auto withHinge = ReaderSpreadGeometry::make({300, 400}, 2, {400, 400, 10, 10}, 32, 120, {{150, 0, 0, 400}}, {});
  // No content width is left for a hinge to lie in: the even spread stays.
  EXPECT_EQ(withHinge, squeezed);
}

} // namespace
