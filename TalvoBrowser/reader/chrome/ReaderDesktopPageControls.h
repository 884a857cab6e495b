#pragma once
// The pill at the bottom centre of the page while nothing lies over it:
// previous page, the reader's menu (opens the controls), next page. The
// arrows are dimmed and ignore clicks when there is no page that way; in a
// right-to-left book the next page's arrow is the left one.
#include <gtkmm.h>

#include "reader/chrome/ReaderSurfaceStyle.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderDesktopPageControls : public Gtk::Box {
public:
  static constexpr int buttonWidth = 44;
  static constexpr int buttonHeight = 28;
  static constexpr double disabledOpacity = 0.35;

  ReaderDesktopPageControls();
  // The menu button opens the reader's controls.
  void update(ReaderPageTurns turns, ReaderSurfaceStyle style, ReaderChromeOwner& actions);

  Gtk::Button& menuButton() { return menu; }

  static ReaderColor foregroundColor(ReaderTheme theme);
  static ReaderColor fillColor(ReaderTheme theme);

private:
  void applyTexts();

  ReaderPageTurns turns;
  ReaderChromeOwner* actions = nullptr;
  std::optional<ReaderTheme> styledTheme;
  Gtk::Button previous;
  Gtk::Button menu;
  Gtk::Button next;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
