#pragma once
// The reader screen's settings as the chrome binds them. Layout bindings
// (font size and family, line height, letter spacing, margin, script) keep
// the reading position: a write first captures the layout anchor, then
// stores the value. Choosing a theme clears the background, and `night`
// turns night mode on instead of being stored; two-page spreads page by
// cover only. Every value lives in the shared defaults, so a write reaches
// every open reader at once; only the writer captures its anchor.
#include <functional>
#include <optional>

#include "reader/bookshelf/ReaderPanels.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/chrome/panels/ReaderSettingsSheets.h"
#include "reader/textreader/TextReaderModel.h"

namespace reader {

class TextReaderSettingBindings {
public:
  explicit TextReaderSettingBindings(TextReaderModel& model) : model(&model) {}

  ReaderSettingBinding<double> fontSize() const;
  ReaderSettingBinding<double> lineHeight() const;
  ReaderSettingBinding<double> letterSpacing() const;
  ReaderSettingBinding<double> pageMargin() const;
  ReaderSettingBinding<ReaderFontFamily> fontFamily() const;
  ReaderSettingBinding<bool> usesTraditionalChinese() const;
  ReaderSettingBinding<double> brightness() const;
  ReaderSettingBinding<bool> followsSystemBrightness() const;
  ReaderSettingBinding<bool> isNightModeEnabled() const;
  ReaderSettingBinding<ReaderTheme> theme() const;
  ReaderSettingBinding<ReaderBackgroundTexture> backgroundTexture() const;
  ReaderSettingBinding<ReaderPageTurnMode> pageTurnMode() const;
  ReaderSettingBinding<ReaderAutoPageMode> autoPageMode() const;
  ReaderSettingBinding<double> autoPageSpeed() const;
  ReaderSettingBinding<std::optional<TalvoReaderPanel>> panel() const;
  ReaderSettingBinding<bool> isAutoPaging() const;
  // True captures the anchor (a slider drag begins); false does nothing.
  std::function<void(bool)> layoutAdjustmentChanged() const;
  // Scroll paging only while one page is shown at a time.
  bool allowsAutoPageScroll() const;

  // The theme binding's setter.
  void selectTheme(ReaderTheme theme) const;

  // Everything the settings sheets need; `resetSettings` and `stopSpeech` are
  // the screen's own actions (empty: the control does nothing).
  ReaderSettingsSheetInputs sheetInputs(std::function<void()> resetSettings, std::function<void()> stopSpeech,
                                        std::function<ReaderSheetInsets()> safeAreaInsets = {}) const;

private:
  ReaderSettingBinding<double> layoutNumber(const TextReaderNumberSetting& setting,
                                            double TextReaderSettings::*field) const;

  TextReaderModel* model;
};

} // namespace reader
