#pragma once
// The reader's controls: the top bar (back, the in-bookshelf note, downloads),
// the bottom panel with the chapter and tool rows, and the column of round
// actions at the bottom-trailing corner (bookmark, find, script, read-aloud).
// Clicks between the bars pass through to the chrome's closing layer.
#include <gtkmm.h>

#include "reader/chrome/ReaderBottomBar.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

namespace reader {

class ReaderControlsOverlay : public ReaderPassThroughBox {
public:
  static constexpr int topBarHeight = 56;
  static constexpr int bottomPanelMinimumHeight = 84;
  static constexpr int roundButtonSide = 44;

  ReaderControlsOverlay();
  ~ReaderControlsOverlay() override;
  void update(const TalvoReaderChromeInputs& inputs);

  static ReaderColor barBackgroundColor(ReaderTheme theme);
  static ReaderColor roundIdleBackground(ReaderTheme theme);

  Gtk::Button& backButton() { return back; }
  ReaderBottomBar& bottomBar() { return bar; }

private:
  void applyTexts();
  void readAloudAction();

  TalvoReaderChromeInputs current;
  Gtk::Box top{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Button back;
  ReaderPassThroughBox topSpacer{Gtk::Orientation::HORIZONTAL};
  Gtk::Label inBookshelf;
  Gtk::Button downloads;
  ReaderPassThroughBox middle{Gtk::Orientation::VERTICAL};
  ReaderPassThroughBox actions{Gtk::Orientation::VERTICAL, 8};
  Gtk::Button bookmark;
  Gtk::Button search;
  Gtk::Button script;
  Gtk::Label scriptGlyph;
  Gtk::Button readAloud;
  Gtk::Box bottom{Gtk::Orientation::VERTICAL};
  ReaderBottomBar bar;
  std::optional<std::pair<ReaderTheme, bool>> styled;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
