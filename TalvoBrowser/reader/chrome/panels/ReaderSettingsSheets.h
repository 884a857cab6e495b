#pragma once
// The four settings sheets over the reader's page, each a standalone widget
// for the chrome's panel table: the page settings sheet (`settings`), the
// font picker over it (`fontPicker`), the background picker
// (`backgroundPicker`) and the automatic-paging card (`autoPageSettings`).
// They read everything through the inputs' getters whenever one of the
// `refreshOn` signals fires, and change things only through the setters.
#include <gtkmm.h>
#include <sigc++/signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reader/bookshelf/ReaderPanels.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/layout/ReaderPagePosition.h"
#include "reader/screen/ReaderBackgroundTexture.h"
#include "reader/screen/ReaderFontManager.h"

namespace reader {

struct ReaderSheetInsets {
  double top = 0;
  double bottom = 0;
};

struct ReaderSettingsSheetInputs {
  ReaderSettingBinding<std::optional<TalvoReaderPanel>> panel;
  ReaderSettingBinding<double> fontSize;
  ReaderSettingBinding<ReaderFontFamily> fontFamily;
  ReaderSettingBinding<double> lineHeight;
  ReaderSettingBinding<double> letterSpacing;
  ReaderSettingBinding<double> pageMargin;
  std::function<void(bool)> layoutAdjustmentChanged;
  ReaderSettingBinding<ReaderTheme> theme;
  std::function<bool()> isNightModeEnabled;
  ReaderSettingBinding<ReaderBackgroundTexture> backgroundTexture;
  ReaderSettingBinding<bool> isAutoPaging;
  ReaderSettingBinding<ReaderPageTurnMode> pageTurnMode;
  ReaderSettingBinding<ReaderAutoPageMode> autoPageMode;
  ReaderSettingBinding<double> autoPageSpeed;
  std::function<bool()> allowsAutoPageScroll;
  std::function<void()> resetSettings;
  std::function<void()> stopSpeech; // read-aloud ends when automatic paging starts
  ReaderFontManager* fontManager = nullptr;
  std::function<ReaderSheetInsets()> safeAreaInsets;
  // Settings or reader state changed: the sheets draw again from the getters.
  std::vector<sigc::signal<void()>*> refreshOn;
};

// The settings sheet's auto-page button: settings while paging runs, else
// read-aloud stops, paging starts and every panel closes.
void runReaderAutoPageAction(const ReaderSettingsSheetInputs& inputs);

std::unique_ptr<Gtk::Widget> makeReaderPageSettingsSheet(const ReaderSettingsSheetInputs& inputs);
std::unique_ptr<Gtk::Widget> makeReaderFontPickerSheet(const ReaderSettingsSheetInputs& inputs);
std::unique_ptr<Gtk::Widget> makeReaderBackgroundPickerSheet(const ReaderSettingsSheetInputs& inputs);
std::unique_ptr<Gtk::Widget> makeReaderAutoPageSettingsSheet(const ReaderSettingsSheetInputs& inputs);

// The sheet for a panel, or null for panels these sheets do not draw.
std::unique_ptr<Gtk::Widget> makeReaderSettingsSheet(TalvoReaderPanel panel, const ReaderSettingsSheetInputs& inputs);

} // namespace reader
