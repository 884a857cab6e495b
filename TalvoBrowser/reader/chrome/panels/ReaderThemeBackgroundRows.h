#pragma once
// Two rows for the page's colour: eleven theme swatches (the first row ends
// in the wider background button that opens the background picker) and the
// marks of what is chosen. A swatch writes the theme binding and nothing else.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>

#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/screen/ReaderBackgroundTexture.h"

namespace reader {

struct ReaderThemeBackgroundRowsInputs {
  ReaderSettingBinding<ReaderTheme> theme;
  std::function<bool()> isNightModeEnabled;
  std::function<ReaderBackgroundTexture()> backgroundTexture;
  std::function<void()> openBackgroundPicker;
};

// Which swatch carries the mark, and whether the background button is active.
bool isThemeSwatchSelected(ReaderTheme swatch, ReaderTheme currentTheme, bool nightMode,
                           ReaderBackgroundTexture background);

class ReaderThemeBackgroundRows : public Gtk::Box {
public:
  static constexpr int rowHeight = 31;
  static constexpr std::array<ReaderTheme, 5> firstRowThemes = {
      ReaderTheme::mist, ReaderTheme::paper, ReaderTheme::green, ReaderTheme::blue, ReaderTheme::wheat};
  static constexpr std::array<ReaderTheme, 6> secondRowThemes = {ReaderTheme::ivory, ReaderTheme::ash,
                                                                 ReaderTheme::sepia, ReaderTheme::sage,
                                                                 ReaderTheme::rose,  ReaderTheme::night};

  explicit ReaderThemeBackgroundRows(ReaderThemeBackgroundRowsInputs inputs);
  ~ReaderThemeBackgroundRows() override;

  void refresh(const ReaderPanelPalette& palette);
  Gtk::Button* swatch(ReaderTheme theme);

private:
  Gtk::Button& makeSwatch(ReaderTheme theme);
  void refreshSwatch(ReaderTheme theme, bool selected, const ReaderPanelPalette& palette);

  ReaderThemeBackgroundRowsInputs inputs;
  std::array<Gtk::Button*, 11> swatches{};
  std::array<Gtk::Widget*, 11> swatchMarks{};
  std::unique_ptr<Gtk::Widget> firstRowOwner;
  Gtk::Widget* firstRow = nullptr;
  Gtk::Button* background = nullptr;
};

} // namespace reader
