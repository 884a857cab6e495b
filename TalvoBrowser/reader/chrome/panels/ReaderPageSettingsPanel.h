#pragma once
// The content of the page settings sheet: font size (with the font picker's
// opener), line height, letter spacing and page margin rows of step buttons
// around a slider; the theme and background rows; the page-turning styles;
// reset and automatic paging. No state: every row reads its binding on
// refresh() and writes it on the user's action.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/chrome/panels/ReaderSettingValueSlider.h"
#include "reader/chrome/panels/ReaderThemeBackgroundRows.h"
#include "reader/layout/ReaderPagePosition.h"
#include "reader/screen/ReaderFontFamily.h"

namespace reader {

struct ReaderPageSettingsPanelInputs {
  ReaderSettingBinding<double> fontSize;
  std::function<ReaderFontFamily()> fontFamily;
  ReaderSettingBinding<double> lineHeight;
  ReaderSettingBinding<double> letterSpacing;
  ReaderSettingBinding<double> pageMargin;
  std::function<void(bool)> layoutAdjustmentChanged;
  ReaderSettingBinding<ReaderTheme> theme;
  std::function<bool()> isNightModeEnabled;
  std::function<ReaderBackgroundTexture()> backgroundTexture;
  std::function<bool()> isAutoPaging;
  ReaderSettingBinding<ReaderPageTurnMode> pageTurnMode;
  std::function<void()> openFontPicker;
  std::function<void()> openBackgroundPicker;
  std::function<void()> autoPageAction;
  std::function<void()> reset;
};

class ReaderPageSettingsPanel : public Gtk::Box {
public:
  explicit ReaderPageSettingsPanel(ReaderPageSettingsPanelInputs inputs);

  // Draws every row from the bindings again.
  void refresh();

private:
  struct ValueRow {
    ReaderSettingBinding<double> value;
    ReaderSettingRange range;
    double step = 1;
    bool wholeNumberMargin = false; // the page margin's own rounding
    bool mutedGlyphs = true;        // from the row's setup
    Gtk::Button* decrease = nullptr;
    Gtk::Button* increase = nullptr;
    ReaderSettingValueSlider* slider = nullptr;
    Gtk::Label* endText = nullptr;
    std::function<std::string(double)> valueText;
  };
  struct ValueRowSetup;

  Gtk::Widget& buildValueRow(ValueRow& row, const ValueRowSetup& setup);
  Gtk::Widget& buildPageTurnRow();
  Gtk::Widget& buildActionRow();
  void step(ValueRow& row, double direction);
  void refreshValueRow(ValueRow& row);

  ReaderPageSettingsPanelInputs inputs;
  ReaderPanelPalette palette;
  ValueRow fontSizeRow, lineHeightRow, letterSpacingRow, marginRow;
  std::unique_ptr<ReaderThemeBackgroundRows> themeRows;
  std::array<Gtk::Button*, 4> pageTurnButtons{};
  Gtk::Box* divider = nullptr;
  Gtk::Box* actionDivider = nullptr;
  Gtk::Label* autoPageText = nullptr;
  Gtk::Button* autoPageButton = nullptr;
};

} // namespace reader
