// The settings panels' arithmetic with the worked examples: stepping on the
// grid from the lower bound, the badge's place, the theme row's widths, the
// sheets' sizes and value texts under another process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "reader/chrome/panels/ReaderFontPickerPanel.h"
#include "reader/chrome/panels/ReaderPanelMeasures.h"
#include "reader/chrome/panels/ReaderThemeBackgroundRows.h"

using namespace reader;
using Limits = ReaderPanelLimits;

// Feeds fixed numbers to the free functions behind the settings panels and compares what they
// return, with no window or stored setting involved. The inputs gather at the edges: values
// between two grid steps, outside a range, in a range of no width, or not a number. The locale
// test changes state of the whole process and must put it back, since the other tests run in the
// same process.
TEST(ReaderSettingSteps, SnapToTheGridFromTheLowerBoundAndStayInRange) {
  struct Case {
    const char* what;
    double value;
    // The sign gives the direction of the tap, while step gives the spacing of the grid.
    double delta;
    ReaderSettingRange range;
    double step;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The range limit applies after the step: 90 down gives 42 and not 41, and -4 up gives 12 and
  // not 13. Values off the grid end on it: 25.4 up is 26.4, which snaps to 26. NaN falls to the
  // lower bound.
  const Case cases[] = {
      {"font size 12 up", 12, 1, Limits::fontSize, 1, 13},
      {"font size 25.4 down", 25.4, -1, Limits::fontSize, 1, 24},
      {"font size 25.4 up", 25.4, 1, Limits::fontSize, 1, 26},
      {"font size 42 up stays", 42, 1, Limits::fontSize, 1, 42},
      {"font size far above, down", 90, -1, Limits::fontSize, 1, 42},
      {"font size far below, up", -4, 1, Limits::fontSize, 1, 12},
      {"font size NaN", nan, 1, Limits::fontSize, 1, 12},
      {"line height 2.99 up", 2.99, 0.01, Limits::lineHeight, 0.01, 3.0},
      {"line height 2.995 down", 2.995, -0.01, Limits::lineHeight, 0.01, 2.99},
      {"letter spacing 1.65 up", 1.65, 0.1, Limits::letterSpacing, 0.1, 1.8},
      {"letter spacing 0 down", 0, -0.1, Limits::letterSpacing, 0.1, 0},
  };
  // Steps of 0.01 and 0.1 have no exact binary form, so results are compared within 1e-9.
  for (const auto& c : cases)
    EXPECT_NEAR(steppedSettingValue(c.value, c.delta, c.range, c.step), c.expected, 1e-9) << c.what;
  // Doubles, not decimals: the text hides the error.
  EXPECT_EQ(fixedDecimalText(steppedSettingValue(1.6, 0.1, Limits::letterSpacing, 0.1), 1), "1.7");
}

TEST(ReaderSettingSteps, PageMarginRoundsHalvesAwayFromZero) {
  // The value 15.5 counts as 16, so one step down gives 15 and one step up gives 17.
  EXPECT_EQ(steppedPageMargin(15.5, -1), 15);
  EXPECT_EQ(steppedPageMargin(15.5, 1), 17);
  EXPECT_EQ(steppedPageMargin(8, -1), 8);
  EXPECT_EQ(steppedPageMargin(36, 1), 36);
  // One less than 50 is 49, which is still above the range, so the result is the upper bound 36
  // and not 35.
  EXPECT_EQ(steppedPageMargin(50, -1), 36);
  EXPECT_EQ(steppedPageMargin(std::numeric_limits<double>::quiet_NaN(), 1), 8);
}

TEST(ReaderSettingSlider, BadgeRidesTheThumbAndStaysInside) {
  const ReaderSettingRange range{0, 10};
  // The centre keeps 20 from both ends, which leaves 200 of the 240 for travel. Value 5 of 10
  // lands at 20 + 0.5 * 200 = 120.
  EXPECT_EQ(sliderBadgeCenterX(0, range, 240), 20);
  EXPECT_EQ(sliderBadgeCenterX(5, range, 240), 120);
  EXPECT_EQ(sliderBadgeCenterX(10, range, 240), 220);
  EXPECT_EQ(sliderBadgeCenterX(-3, range, 240), 20);
  EXPECT_EQ(sliderBadgeCenterX(13, range, 240), 220);
  EXPECT_EQ(sliderBadgeCenterX(5, range, 30), 20); // narrower than the badge
  // A range of no width has no fraction to compute: a value at the bound goes to the left end, a
  // value above it to the right end.
  EXPECT_EQ(sliderBadgeCenterX(4, {4, 4}, 240), 20);
  EXPECT_EQ(sliderBadgeCenterX(5, {4, 4}, 240), 220);
  EXPECT_EQ(sliderBadgeCenterX(std::numeric_limits<double>::quiet_NaN(), range, 240), 20);
  // From 1.2, the value 1.874 is 67.4 steps of 0.01 away, which rounds to 67. The expected value
  // is written as the same sum because the comparison is exact.
  EXPECT_EQ(snappedSliderValue(1.874, Limits::lineHeight, 0.01), 1.2 + 0.01 * 67);
}

TEST(ReaderSettingTexts, IgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  // German writes a decimal comma, so a formatter that followed the locale would give "1,87". If
  // the locale is not installed, the call returns null and changes nothing.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(fixedDecimalText(1.87, 2), "1.87");
  EXPECT_EQ(fixedDecimalText(1.6, 1), "1.6");
  EXPECT_EQ(fixedDecimalText(1.7000000000000002, 1), "1.7");
  EXPECT_EQ(wholeNumberText(8), "8");
  EXPECT_EQ(wholeNumberText(24.5), "25");
  EXPECT_EQ(wholeNumberText(1234), "1234");
  // The locale is restored before the skip, because GTEST_SKIP returns from the test at once.
  std::setlocale(LC_ALL, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale here";
}

TEST(ReaderSettingsLayout, ThemeRowAndSheetSizes) {
  EXPECT_DOUBLE_EQ(themeSwatchWidth(688), 100);
  EXPECT_DOUBLE_EQ(backgroundButtonWidth(688), 138);
  // Widths too small for the row give 0 and not a negative size.
  EXPECT_EQ(themeSwatchWidth(50), 0);
  EXPECT_EQ(themeSwatchWidth(20), 0);

  EXPECT_EQ(pageSettingsSheetTopGap(0), 12);
  EXPECT_EQ(pageSettingsSheetTopGap(20), 28);
  EXPECT_EQ(pageSettingsSheetHeight(2000, 0, 0), 566);
  // A low window leaves 400 - 12 = 388, below the cap of 566. With insets of 20 and 34 it is 400 -
  // 28 - 34 = 338, and a height of 30 would go negative, so it gives 0.
  EXPECT_EQ(pageSettingsSheetHeight(400, 0, 0), 388);
  EXPECT_EQ(pageSettingsSheetHeight(400, 20, 34), 338);
  EXPECT_EQ(pageSettingsSheetHeight(30, 20, 34), 0);
  EXPECT_EQ(fontPickerSheetHeight(500), 360);
  EXPECT_EQ(fontPickerSheetHeight(1000), 430);
  EXPECT_EQ(backgroundPickerSheetHeight(1000, 0), 560);
  EXPECT_EQ(backgroundPickerSheetHeight(500, 34), 410);
  const auto card = autoPageCardSize(1200, 1000);
  EXPECT_EQ(card.width, 560);
  EXPECT_EQ(card.height, 380);
  // Below its full size the card leaves a margin: 300 - 36 = 264 and 200 - 24 = 176. A width of 10
  // is less than that margin and gives 0.
  const auto small = autoPageCardSize(300, 200);
  EXPECT_EQ(small.width, 264);
  EXPECT_EQ(small.height, 176);
  EXPECT_EQ(autoPageCardSize(10, 10).width, 0);
}

TEST(ReaderSettingsMarks, SwatchAndFontBadgeRules) {
  using T = ReaderTheme;
  using B = ReaderBackgroundTexture;
  // Night mode marks only the night swatch; a chosen picture marks none of the day swatches.
  EXPECT_TRUE(isThemeSwatchSelected(T::wheat, T::wheat, false, B::followTheme));
  EXPECT_FALSE(isThemeSwatchSelected(T::wheat, T::wheat, false, B::bamboo));
  EXPECT_TRUE(isThemeSwatchSelected(T::night, T::night, true, B::bamboo));
  EXPECT_FALSE(isThemeSwatchSelected(T::paper, T::night, true, B::followTheme));
  // A night picture reads as the night theme, yet the night swatch stays unmarked while night mode
  // itself is off.
  EXPECT_FALSE(isThemeSwatchSelected(T::night, T::night, false, B::nightSky));

  // The order of precedence shows here: a running download beats the selection, the selection
  // beats availability, and only a font with none of the three offers a download.
  EXPECT_EQ(fontRowBadge(true, true, true), ReaderFontRowBadge::spinner);
  EXPECT_EQ(fontRowBadge(false, true, false), ReaderFontRowBadge::selected);
  EXPECT_EQ(fontRowBadge(false, false, true), ReaderFontRowBadge::available);
  EXPECT_EQ(fontRowBadge(false, false, false), ReaderFontRowBadge::download);
}
