// The read-aloud views' arithmetic: the chapter progress bar, the floating
// pill's place and gate, the text stage's rows and the controls' looks.
#include "readaloud/views/ReaderTTSControls.h"
#include "readaloud/views/ReaderTTSProgressText.h"
#include "readaloud/views/ReaderTTSStageLayout.h"
#include "readaloud/views/ReaderTTSStyle.h"
#include "readaloud/views/TalvoReaderTTSFloatingGeometry.h"
#include "readaloud/views/TalvoReaderTTSView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace readaloud;
using Chapter = reader::ReaderNavigationChapter;

// The pill is 100 wide, so it travels the track's width less 100: at 0.25 of 400 the fill is 100
// and the pill sits at 0.25 × 300 = 75. A drag value replaces the progress, NaN counts as 0, and a
// track narrower than the pill leaves it at 0 instead of a negative offset.
TEST(ReaderTTSProgress, DrawsClampedProgressWithThePillRidingTheTrack) {
  struct Case {
    double progress;
    std::optional<double> drag;
    double width;
    double fill, pill;
  };
  const Case cases[] = {
      {0.25, std::nullopt, 400, 100, 75}, {1.4, std::nullopt, 400, 400, 300}, {-0.2, std::nullopt, 400, 0, 0},
      {NAN, std::nullopt, 400, 0, 0},     {0.25, 0.5, 400, 200, 150},         {0.5, std::nullopt, 60, 30, 0},
  };
  for (const auto& c : cases) {
    const auto geometry = progressGeometry(displayedProgress(c.progress, c.drag), c.width, 100);
    EXPECT_DOUBLE_EQ(geometry.fillWidth, c.fill) << c.progress;
    EXPECT_DOUBLE_EQ(geometry.pillOffset, c.pill) << c.progress;
  }
  // Turns a pointer position into a fraction held between 0 and 1; a track with no width gives 0
  // rather than a division by zero.
  EXPECT_DOUBLE_EQ(fractionAt(40, 400), 0.1);
  EXPECT_DOUBLE_EQ(fractionAt(500, 400), 1);
  EXPECT_DOUBLE_EQ(fractionAt(-3, 400), 0);
  EXPECT_DOUBLE_EQ(fractionAt(40, 0), 0);
}

TEST(ReaderTTSProgress, TheDragPreviewReadsTheTotalBackOrKeepsTheControllersText) {
  struct Case {
    std::string text;
    std::optional<double> drag;
    std::string shown;
  };
  // With a drag, the part after the slash is parsed as the total and scaled: 05:00 is 300 seconds,
  // and 0.4 of it is 02:00. A total of zero, one with four fields, or a text without exactly one
  // slash keeps the original text. In " 1:x:30 " the unreadable field is dropped, leaving 90
  // seconds, and the total is written out afresh as 01:30.
  const Case cases[] = {
      {"01:10/05:00", 0.4, "02:00/05:00"},       {"01:10/05:00", std::nullopt, "01:10/05:00"},
      {"00:00/01:00:00", 0.5, "30:00/01:00:00"}, {"01:02:03/1:00:00:00", 0.5, "01:02:03/1:00:00:00"},
      {"00:10/00:00", 0.5, "00:10/00:00"},       {"00:10/00:20/00:30", 0.5, "00:10/00:20/00:30"},
      {"00:10/ 1:x:30 ", 0.5, "00:45/01:30"},    {"garbage", 0.5, "garbage"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(timeLabelText(c.text, c.drag, displayedProgress(0.1, c.drag)), c.shown) << c.text;
  // Empty fields are skipped, so "::5::7" is 5 minutes and 7 seconds. A lone number has no minutes
  // field and is refused.
  EXPECT_EQ(clockSeconds(" 1:02:03\n"), 3723);
  EXPECT_EQ(clockSeconds("::5::7"), 307);
  EXPECT_EQ(clockSeconds("7"), std::nullopt);
}

TEST(ReaderTTSFloatingPill, KeepsItsCentreInsideTheSafeAreaWithTheBottomMargin) {
  const ReaderTTSSize pill{132, 48};
  const ReaderTTSArea window{{800, 600}, {}};
  // The rectangle holds the smallest and largest centre, not an origin and size. Half the pill is
  // 66 by 24: with 8 to spare at the leading, top and trailing edges the centre runs from 74 to
  // 726 and starts at 32, while the bottom keeps 56 free, 600 - 24 - 56 = 520.
  EXPECT_EQ(TalvoReaderTTSFloatingGeometry::allowedCenterRect(window, pill), (ReaderTTSRect{74, 32, 726, 520}));
  // First place: leading edge, bottom 104 above the bottom edge.
  EXPECT_EQ(TalvoReaderTTSFloatingGeometry::defaultPosition(window, pill), (ReaderTTSPoint{74, 472}));
  // Insets run top, leading, bottom, trailing, and each adds to the margin on its side: 74 + 10 =
  // 84 and 32 + 20 = 52.
  const ReaderTTSArea inset{{800, 600}, {20, 10, 30, 40}};
  EXPECT_EQ(TalvoReaderTTSFloatingGeometry::allowedCenterRect(inset, pill), (ReaderTTSRect{84, 52, 686, 490}));

  struct Case {
    ReaderTTSArea area;
    ReaderTTSPoint wanted, shown;
  };
  const Case cases[] = {
      {window, {-500, -500}, {74, 32}},          // past the leading and top edges
      {window, {5000, 5000}, {726, 520}},        // past the trailing and bottom ones
      {{{100, 600}, {}}, {300, 300}, {74, 300}}, // narrower than the pill: the minimum wins
      {{{800, 100}, {}}, {300, 300}, {300, 32}}, // too short
  };
  for (const auto& c : cases)
    EXPECT_EQ(TalvoReaderTTSFloatingGeometry::clampedPosition(c.wanted, c.area, pill), c.shown);
  // Too short for the first place: the top stays 8 below the top edge.
  EXPECT_EQ(TalvoReaderTTSFloatingGeometry::defaultPosition({{800, 100}, {}}, pill), (ReaderTTSPoint{74, 32}));
  // A resize that leaves a dragged place outside shows it clamped.
  EXPECT_EQ(TalvoReaderTTSFloatingGeometry::resolvedPosition(ReaderTTSPoint{700, 500}, {{400, 300}, {}}, pill),
            (ReaderTTSPoint{326, 220}));
}

TEST(ReaderTTSFloatingPill, ADragOfFourPointsHoldsTheButtonsForAMoment) {
  const ReaderTTSSize pill{132, 48};
  const ReaderTTSArea area{{800, 600}, {}};
  TalvoReaderTTSFloatingDragState state;
  EXPECT_TRUE(state.allowsActions(0));
  // The pill moves even below the four-point threshold, from its first place at 74 to 77; only the
  // blocking of the buttons waits for a real drag.
  state.dragMoved(3, 0, 10, area, pill);
  EXPECT_TRUE(state.allowsActions(10)) << "a small wobble is still a click";
  EXPECT_EQ(state.position, (ReaderTTSPoint{77, 472}));
  // The distance is measured from where the drag began, not from the last move: 74 + 20 = 94, not
  // 77 + 20.
  state.dragEnded(20, 0, 10.1, area, pill);
  EXPECT_FALSE(state.allowsActions(10.44));
  // The buttons work again at the very moment the hold runs out, not only after it.
  EXPECT_TRUE(state.allowsActions(10.1 + TalvoReaderTTSFloatingGeometry::suppressionSeconds));
  EXPECT_EQ(state.position, (ReaderTTSPoint{94, 472}));
  EXPECT_FALSE(state.dragOrigin.has_value());
  // The next drag starts where the last one left the pill.
  state.dragEnded(-1000, 0, 20, area, pill);
  // The end of a drag also clamps, here to the leading edge, and needs no move before it.
  EXPECT_EQ(state.position, (ReaderTTSPoint{74, 472}));
}

TEST(ReaderTTSFloatingPill, TheMenuIconTurnsOnceEveryFourPointTwoSeconds) {
  EXPECT_DOUBLE_EQ(TalvoReaderTTSFloatingGeometry::rotationDegrees(0), 0);
  EXPECT_NEAR(TalvoReaderTTSFloatingGeometry::rotationDegrees(1.05), 90, 1e-9);
  // Three full turns drop out and the remaining 2.1 seconds are half a turn.
  EXPECT_NEAR(TalvoReaderTTSFloatingGeometry::rotationDegrees(4.2 * 3 + 2.1), 180, 1e-9);
}

TEST(ReaderTTSStageRules, ClampsTheChunkAndFindsTheChapterLine) {
  // The index is clamped to the last chunk, and with no chunks it is still 0, so a caller must
  // check for an empty list before using it.
  EXPECT_EQ(ReaderTTSStageLayout::displayChunkIndex(9, 3), 2);
  EXPECT_EQ(ReaderTTSStageLayout::displayChunkIndex(-4, 3), 0);
  EXPECT_EQ(ReaderTTSStageLayout::displayChunkIndex(5, 0), 0);
  const std::vector<Chapter> chapters{{"One", 0}, {"Two", 5}};
  // Each chapter carries the chunk it starts at, and the last one starting at or before the
  // current chunk gives the title. Ahead of the first chapter, or with none, the book's title
  // stands in.
  EXPECT_EQ(ReaderTTSStageLayout::chapterTitle(7, chapters, "Book"), "Two");
  EXPECT_EQ(ReaderTTSStageLayout::chapterTitle(4, chapters, "Book"), "One");
  EXPECT_EQ(ReaderTTSStageLayout::chapterTitle(1, {{"Late", 3}}, "Book"), "Book");
  EXPECT_EQ(ReaderTTSStageLayout::chapterTitle(1, {}, "Book"), "Book");
  EXPECT_EQ(ReaderTTSStageLayout::horizontalPadding(899), 20);
  EXPECT_EQ(ReaderTTSStageLayout::horizontalPadding(900), 40);
  // Arguments are row top, row height, viewport height and content height. The row's middle goes
  // to the viewport's middle, 1000 + 50 - 200 = 850, held between 0 and the furthest scroll, 3000
  // - 400 = 2600.
  EXPECT_EQ(ReaderTTSStageLayout::centredScrollValue(1000, 100, 400, 3000), 850);
  EXPECT_EQ(ReaderTTSStageLayout::centredScrollValue(10, 100, 400, 3000), 0);
  EXPECT_EQ(ReaderTTSStageLayout::centredScrollValue(2950, 50, 400, 3000), 2600);
  // A row taller than the viewport (a book's chapter) shows its start.
  EXPECT_EQ(ReaderTTSStageLayout::centredScrollValue(1000, 900, 400, 3000), 1000);
}

TEST(ReaderTTSStageRules, FollowsTheSpokenChunkOrParagraph) {
  using Target = ReaderTTSScrollTarget;
  // The first chunk has two paragraphs, the second starting at offset 11, so offset 12 below falls
  // in paragraph 1.
  const std::vector<std::string> chunks{"First one.\nFirst two.", "Second.", "Third."};
  const auto continuous = TalvoReaderTTSTextLayout::continuous;
  const auto book = TalvoReaderTTSTextLayout::currentChunk;
  // Inactive: the web layout still follows the chunk, the book layout nothing.
  EXPECT_EQ(ReaderTTSStageLayout::scrollTarget(continuous, {false, 7, 0}, chunks), (Target{Target::Kind::chunk, 2}));
  EXPECT_EQ(ReaderTTSStageLayout::scrollTarget(book, {false, 0, 12}, chunks), std::nullopt);
  EXPECT_EQ(ReaderTTSStageLayout::scrollTarget(book, {true, 0, 12}, chunks), (Target{Target::Kind::paragraph, 1}));
  // Paragraph 0 of one chunk to paragraph 0 of the next: the same target, no scroll.
  EXPECT_EQ(ReaderTTSStageLayout::scrollTarget(book, {true, 1, 0}, chunks),
            ReaderTTSStageLayout::scrollTarget(book, {true, 2, 0}, chunks));
  EXPECT_EQ(ReaderTTSStageLayout::scrollTarget(continuous, {true, 0, 0}, {}), std::nullopt);
}

TEST(ReaderTTSControlsRules, ThePlayButtonFollowsSpeakingThenActive) {
  // Arguments are speaking, then active. The flag that ends the look is set only when reading is
  // not active, which tells a first start from a resume although both show the play icon.
  EXPECT_EQ(ReaderTTSControls::playPauseLook(true, true),
            (ReaderTTSPlayPauseLook{TalvoIconAsset::pause, "reader.tts.pause", false}));
  EXPECT_EQ(ReaderTTSControls::playPauseLook(false, true),
            (ReaderTTSPlayPauseLook{TalvoIconAsset::play, "reader.tts.resume", false}));
  EXPECT_EQ(ReaderTTSControls::playPauseLook(false, false),
            (ReaderTTSPlayPauseLook{TalvoIconAsset::play, "reader.readAloud", true}));
  EXPECT_EQ(ReaderTTSControls::bottomPadding(0), 30);
  EXPECT_EQ(ReaderTTSControls::bottomPadding(40), 44);
  // The height is not a fixed share of the window: 640 of 1000 but 420 of 500, so a short window
  // gives up more of itself.
  EXPECT_DOUBLE_EQ(TalvoReaderTTSView::voiceSheetHeight(1000, 20), 640);
  EXPECT_DOUBLE_EQ(TalvoReaderTTSView::voiceSheetHeight(500, 0), 420);
}

TEST(ReaderTTSStyleRules, ThePanelGradientIsBandsOneColourStepApartCoveringTheHeight) {
  // The distance between two colours is their largest difference in one channel, so one step means
  // no channel moves by more than 1.
  const auto steps = [](const ReaderTTSColor& a, const ReaderTTSColor& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
  };
  struct Case {
    ReaderTTSGradient gradient;
    int height;
  };
  // The odd height checks that rounding loses no row, and black to white over 900 has the longest
  // possible run of colours.
  for (const auto& [gradient, height] : {Case{readerTTSPanelGradient(), 800}, Case{readerTTSPanelGradient(), 1601},
                                         Case{{{0, 0, 0}, {255, 255, 255}}, 900}}) {
    SCOPED_TRACE(height);
    const auto bands = readerTTSGradientBands(gradient, height);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().top, 0);
    EXPECT_EQ(bands.front().colour, gradient.front());
    EXPECT_EQ(bands.back().colour, gradient.back());
    EXPECT_EQ(bands.back().top + bands.back().height, height);
    // Each band must start where the one before ends. Together with the first top at 0 and the
    // last bottom at the full height, this rules out gaps and overlaps.
    for (std::size_t index = 1; index < bands.size(); ++index) {
      EXPECT_EQ(bands[index].top, bands[index - 1].top + bands[index - 1].height);
      EXPECT_GT(bands[index].height, 0);
      EXPECT_LE(steps(bands[index].colour, bands[index - 1].colour), 1);
    }
    // The middle stop sits halfway down.
    if (gradient.size() == 3) {
      // Finds the first band with exactly the middle stop's colour, so that colour must appear
      // unrounded. Its lower edge may miss the half by 1, as an odd height such as 1601 halves to
      // 800.
      const auto middle = std::find_if(bands.begin(), bands.end(),
                                       [&](const ReaderTTSBand& band) { return band.colour == gradient[1]; });
      ASSERT_NE(middle, bands.end());
      EXPECT_NEAR(middle->top + middle->height, height / 2, 1);
    }
  }
  // A panel shorter than the colour steps still fills its height; one stop is one band; none draws nothing.
  const auto tiny = readerTTSGradientBands({{0, 0, 0}, {255, 255, 255}}, 10);
  // Ten rows can't hold 256 greys, so the one-step rule gives way and there is one band for each
  // row.
  ASSERT_EQ(tiny.size(), 10u);
  EXPECT_EQ(tiny.back().top + tiny.back().height, 10);
  EXPECT_EQ(readerTTSGradientBands({{1, 2, 3}}, 50), (std::vector<ReaderTTSBand>{{0, 50, {1, 2, 3}}}));
  EXPECT_TRUE(readerTTSGradientBands({}, 50).empty());
}
