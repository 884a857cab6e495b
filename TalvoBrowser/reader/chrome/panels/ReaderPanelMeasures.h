#pragma once
// The settings panels' arithmetic as plain functions: stepping a value on its
// grid, the slider badge's place, the theme row's widths, the sheets' sizes
// and the value texts (free of the process locale).
#include <string>

namespace reader {

struct ReaderSettingRange {
  double lower = 0;
  double upper = 0;
};

// One step of a value row's buttons: v + delta snapped to the grid counted
// from the lower bound (halves away from zero), then kept inside the range.
double steppedSettingValue(double value, double delta, ReaderSettingRange range, double step);
// The page margin's buttons: whole numbers from 8 to 36.
double steppedPageMargin(double margin, double delta);
// A slider position on the step grid from the lower bound, inside the range.
double snappedSliderValue(double value, ReaderSettingRange range, double step);

// Where the slider's badge centre lies for a control `width` wide.
double sliderBadgeCenterX(double value, ReaderSettingRange range, double width);

// The first theme row: swatch width for a row `rowWidth` wide, and the
// background button's (1.38 swatches).
double themeSwatchWidth(double rowWidth);
double backgroundButtonWidth(double rowWidth);

// Sheet sizes for a container (all in points).
struct ReaderSheetSize {
  double width = 0;
  double height = 0;
};
double pageSettingsSheetTopGap(double topInset);
double pageSettingsSheetHeight(double containerHeight, double topInset, double bottomInset);
double fontPickerSheetHeight(double containerHeight);
double backgroundPickerSheetHeight(double containerHeight, double bottomInset);
ReaderSheetSize autoPageCardSize(double containerWidth, double containerHeight);

// Value texts: rounded whole number ("25"), and fixed decimals ("1.87", "1.6").
std::string wholeNumberText(double value);
std::string fixedDecimalText(double value, int digits);

struct ReaderPanelLimits {
  static constexpr ReaderSettingRange fontSize{12, 42};
  static constexpr ReaderSettingRange lineHeight{1.2, 3.0};
  static constexpr ReaderSettingRange letterSpacing{0, 3};
  static constexpr ReaderSettingRange pageMargin{8, 36};
  static constexpr ReaderSettingRange autoPageSpeed{1, 16};
  static constexpr double fontSizeStep = 1;
  static constexpr double lineHeightStep = 0.01;
  static constexpr double letterSpacingStep = 0.1;
  static constexpr double pageMarginStep = 1;
  static constexpr double sheetMaximumWidth = 700;
  static constexpr double settingsSheetMaximumHeight = 566;
};

} // namespace reader
