#pragma once
// The small square close button in the header of the reader's sheets. It
// answers Escape too while it is shown and enabled.
#include <gtkmm.h>

#include <functional>

#include "reader/chrome/ReaderSurfaceStyle.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderPanelDismissButton : public Gtk::Button {
public:
  static constexpr int side = 32;
  static constexpr int cornerRadius = 8;

  ReaderPanelDismissButton(ReaderSurfaceStyle style, std::function<void()> close);
  ~ReaderPanelDismissButton() override;

  // Only the theme of the style is read.
  void setStyle(const ReaderSurfaceStyle& style);
  // The glyph and background colours for a theme.
  static ReaderColor glyphColor(ReaderTheme theme);
  static ReaderColor backgroundColor(ReaderTheme theme);

private:
  void applyTexts();

  std::function<void()> closeAction;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
