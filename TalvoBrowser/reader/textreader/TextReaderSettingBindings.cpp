/*
 * Turns the model's state into getter and setter pairs that controls call later. Getters ask the
 * model at the moment of the call; setters write to the user defaults or, for the panel and
 * auto-paging, to the model's overlays. The lambdas hold the model pointer, or a copy of this
 * object that holds it, so they may outlive the bindings object but not the model. The values that
 * shape the text layout share one extra step before the write, and sheetInputs gathers the pairs
 * for the settings sheets.
 */
#include "reader/textreader/TextReaderSettingBindings.h"

namespace reader {

using Keys = TextReaderSettingKeys;

// The field is what gets read and the setting's key is what gets written, so a caller must pass a
// pair that belongs together; nothing here checks it. The value is stored as given, without
// applying the setting's minimum and maximum.
ReaderSettingBinding<double> TextReaderSettingBindings::layoutNumber(const TextReaderNumberSetting& setting,
                                                                     double TextReaderSettings::*field) const {
  auto* m = model;
  // Only the key pointer is kept, not the reference to the setting, so the lambda does not depend
  // on the caller's argument staying alive.
  const char* key = setting.key;
  return {[m, field] { return m->settings().*field; },
          [m, key](double value) {
            // The anchor has to be taken while the defaults still hold the old value; after the
            // write the pages may already be laid out differently.
            m->pagination().captureLayoutAnchorIfNeeded();
            m->defaults().setDouble(key, value);
          }};
}

ReaderSettingBinding<double> TextReaderSettingBindings::fontSize() const {
  return layoutNumber(Keys::fontSize, &TextReaderSettings::fontSize);
}
ReaderSettingBinding<double> TextReaderSettingBindings::lineHeight() const {
  return layoutNumber(Keys::lineHeight, &TextReaderSettings::lineHeight);
}
ReaderSettingBinding<double> TextReaderSettingBindings::letterSpacing() const {
  return layoutNumber(Keys::letterSpacing, &TextReaderSettings::letterSpacing);
}
ReaderSettingBinding<double> TextReaderSettingBindings::pageMargin() const {
  return layoutNumber(Keys::pageMargin, &TextReaderSettings::pageMargin);
}

// A stored name that matches no family reads as the system font, so the control has a family to
// show even before the store is normalized.
ReaderSettingBinding<ReaderFontFamily> TextReaderSettingBindings::fontFamily() const {
  auto* m = model;
  return {[m] { return m->settings().storedFontFamily(); },
          [m](ReaderFontFamily family) {
            m->pagination().captureLayoutAnchorIfNeeded();
            m->defaults().setString(Keys::fontFamily, toRaw(family));
          }};
}

ReaderSettingBinding<bool> TextReaderSettingBindings::usesTraditionalChinese() const {
  auto* m = model;
  return {[m] { return m->settings().usesTraditionalChinese; },
          [m](bool value) {
            m->pagination().captureLayoutAnchorIfNeeded();
            m->defaults().setBool(Keys::traditionalChinese, value);
          }};
}

// Brightness does not move any text, so the write needs no layout anchor.
ReaderSettingBinding<double> TextReaderSettingBindings::brightness() const {
  auto* m = model;
  return {[m] { return m->settings().brightness; },
          [m](double value) { m->defaults().setDouble(Keys::brightness.key, value); }};
}

ReaderSettingBinding<bool> TextReaderSettingBindings::followsSystemBrightness() const {
  auto* m = model;
  return {[m] { return m->settings().followsSystemBrightness; },
          [m](bool value) { m->defaults().setBool(Keys::followsSystemBrightness, value); }};
}

// Only the flag changes. The stored theme stays beneath it, so turning night mode off brings that
// theme back.
ReaderSettingBinding<bool> TextReaderSettingBindings::isNightModeEnabled() const {
  auto* m = model;
  return {[m] { return m->settings().isNightModeEnabled; },
          [m](bool value) { m->defaults().setBool(Keys::nightMode, value); }};
}

void TextReaderSettingBindings::selectTheme(ReaderTheme theme) const {
  auto& defaults = model->defaults();
  // The background goes first: the theme is then read without a picture over it.
  defaults.setInteger(Keys::backgroundTexture, toRaw(ReaderBackgroundTexture::followTheme));
  // Choosing night leaves the theme key alone: with theme 1 stored, the key still holds 1 and
  // displayedTheme reports night because of the flag.
  if (theme == ReaderTheme::night) {
    defaults.setBool(Keys::nightMode, true);
  } else {
    defaults.setInteger(Keys::theme, toRaw(theme));
  }
}

ReaderSettingBinding<ReaderTheme> TextReaderSettingBindings::theme() const {
  auto* m = model;
  // A copy is captured instead of this, because the binding may be called after a temporary
  // bindings object is gone. The copy is just the model pointer.
  const TextReaderSettingBindings self = *this;
  return {[m] { return m->settings().displayedTheme(); }, [self](ReaderTheme theme) { self.selectTheme(theme); }};
}

// The getter gives the texture as displayed, so an unknown stored number shows as a real choice;
// the setter stores the raw number of the texture picked.
ReaderSettingBinding<ReaderBackgroundTexture> TextReaderSettingBindings::backgroundTexture() const {
  auto* m = model;
  return {[m] { return m->settings().displayedBackgroundTexture(); },
          [m](ReaderBackgroundTexture texture) { m->defaults().setInteger(Keys::backgroundTexture, toRaw(texture)); }};
}

ReaderSettingBinding<ReaderPageTurnMode> TextReaderSettingBindings::pageTurnMode() const {
  auto* m = model;
  return {[m] { return m->settings().pageTurnMode(); },
          [m](ReaderPageTurnMode mode) { m->defaults().setInteger(Keys::pageTurnMode, toRaw(mode)); }};
}

ReaderSettingBinding<ReaderAutoPageMode> TextReaderSettingBindings::autoPageMode() const {
  auto* m = model;
  return {[m] {
            // Either count is enough: one page on the screen with a pagination made for two still
            // reads as cover.
            if (m->pagination().screenGeometry().spreadCount >= 2 || m->pagination().paginationSpreadCount() >= 2)
              return ReaderAutoPageMode::cover;
            // With single pages the stored choice counts, and a number that matches no mode reads
            // as cover.
            return readerAutoPageModeFromRaw(m->settings().autoPageModeRawValue).value_or(ReaderAutoPageMode::cover);
          },
          [m](ReaderAutoPageMode mode) {
            // Two pages side by side page cover by cover, whatever was chosen.
            const auto stored = m->pagination().screenGeometry().spreadCount >= 2 ? ReaderAutoPageMode::cover : mode;
            // Cover itself is stored for a two-page screen, so a mode chosen there does not come
            // back when the screen returns to one page.
            m->defaults().setInteger(Keys::autoPageMode, toRaw(stored));
          }};
}

ReaderSettingBinding<double> TextReaderSettingBindings::autoPageSpeed() const {
  auto* m = model;
  return {[m] { return m->settings().autoPageSpeed; },
          [m](double speed) { m->defaults().setDouble(Keys::autoPageSpeed, speed); }};
}

// The open panel belongs to the model's overlays, so this pair bypasses the defaults.
ReaderSettingBinding<std::optional<TalvoReaderPanel>> TextReaderSettingBindings::panel() const {
  auto* m = model;
  return {[m] { return m->overlays().panel(); },
          [m](std::optional<TalvoReaderPanel> value) { m->overlays().setPanel(value); }};
}

ReaderSettingBinding<bool> TextReaderSettingBindings::isAutoPaging() const {
  auto* m = model;
  return {[m] { return m->overlays().isAutoPaging(); }, [m](bool value) { m->overlays().setAutoPaging(value); }};
}

// The layout setters request the same capture on their own, so a control that never reports the
// start of an adjustment still has its anchor taken before the write.
std::function<void(bool)> TextReaderSettingBindings::layoutAdjustmentChanged() const {
  auto* m = model;
  return [m](bool started) {
    if (started) m->pagination().captureLayoutAnchorIfNeeded();
  };
}

bool TextReaderSettingBindings::allowsAutoPageScroll() const {
  return model->pagination().screenGeometry().spreadCount < 2;
}

// The font manager and the two refresh sources are passed as addresses reached through the model,
// so the model must outlive whatever uses these inputs.
ReaderSettingsSheetInputs TextReaderSettingBindings::sheetInputs(std::function<void()> resetSettings,
                                                                 std::function<void()> stopSpeech,
                                                                 std::function<ReaderSheetInsets()> safeAreaInsets) const {
  const TextReaderSettingBindings self = *this;
  // Designated initializers must follow the order in which ReaderSettingsSheetInputs declares its
  // fields. Night mode is passed as its getter alone; through these inputs it is turned on by
  // choosing the night theme.
  return ReaderSettingsSheetInputs{
      .panel = panel(),
      .fontSize = fontSize(),
      .fontFamily = fontFamily(),
      .lineHeight = lineHeight(),
      .letterSpacing = letterSpacing(),
      .pageMargin = pageMargin(),
      .layoutAdjustmentChanged = layoutAdjustmentChanged(),
      .theme = theme(),
      .isNightModeEnabled = isNightModeEnabled().get,
      .backgroundTexture = backgroundTexture(),
      .isAutoPaging = isAutoPaging(),
      .pageTurnMode = pageTurnMode(),
      .autoPageMode = autoPageMode(),
      .autoPageSpeed = autoPageSpeed(),
      .allowsAutoPageScroll = [self] { return self.allowsAutoPageScroll(); },
      .resetSettings = std::move(resetSettings),
      .stopSpeech = std::move(stopSpeech),
      .fontManager = &model->pagination().spreadLayout().readerFontManager(),
      .safeAreaInsets = std::move(safeAreaInsets),
      .refreshOn = {&model->changed, &model->overlaysChanged},
  };
}

} // namespace reader
