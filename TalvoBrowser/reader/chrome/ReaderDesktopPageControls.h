#pragma once
// The pill at the bottom centre of the page while nothing lies over it:
// previous page, the reader's menu (opens the controls), next page. The
// arrows are dimmed and ignore clicks when there is no page that way; in a
// right-to-left book the next page's arrow is the left one.
#include <gtkmm.h>

#include <functional>

#include "reader/chrome/ReaderSurfaceStyle.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderDesktopPageControls : public Gtk::Box {
public:
  static constexpr int buttonWidth = 44;
  static constexpr int buttonHeight = 28;
  static constexpr double disabledOpacity = 0.35;

  ReaderDesktopPageControls(ReaderPageActions actions, ReaderSurfaceStyle style, std::function<void()> openMenu);
  void update(ReaderPageActions actions, ReaderSurfaceStyle style, std::function<void()> openMenu);

  Gtk::Button& menuButton() { return menu; }

  static ReaderColor foregroundColor(ReaderTheme theme);
  static ReaderColor fillColor(ReaderTheme theme);

private:
  void applyTexts();

  ReaderPageActions pageActions;
  std::function<void()> menuAction;
  std::optional<ReaderTheme> styledTheme;
  Gtk::Button previous;
  Gtk::Button menu;
  Gtk::Button next;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
