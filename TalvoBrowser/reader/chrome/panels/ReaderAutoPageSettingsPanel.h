#pragma once
// The automatic-paging card's content: speed from 1 to 16, scroll or cover
// (scroll only while one page is shown at a time; still shown selected when
// it is the stored mode), back (paging goes on) and exit (paging stops).
#include <gtkmm.h>

#include <array>
#include <functional>

#include "reader/bookshelf/ReaderPanels.h"
#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"

namespace reader {

struct ReaderAutoPageSettingsPanelInputs {
  ReaderSettingBinding<ReaderAutoPageMode> mode;
  ReaderSettingBinding<double> speed;
  std::function<ReaderTheme()> theme;
  std::function<bool()> allowsScroll;
  std::function<void()> stop;
  std::function<void()> close;
};

class ReaderAutoPageSettingsPanel : public Gtk::Box {
public:
  explicit ReaderAutoPageSettingsPanel(ReaderAutoPageSettingsPanelInputs inputs);

  void refresh();
  Gtk::Button& modeButton(ReaderAutoPageMode mode) { return *modeButtons[static_cast<std::size_t>(toRaw(mode))]; }

private:
  ReaderAutoPageSettingsPanelInputs inputs;
  Gtk::Box* handle = nullptr;
  Gtk::Label* title = nullptr;
  Gtk::Box* speedRow = nullptr;
  Gtk::Label* medium = nullptr;
  Gtk::Scale slider{Gtk::Orientation::HORIZONTAL};
  std::array<Gtk::Button*, 2> modeButtons{};
  std::array<Gtk::Label*, 2> modeTitles{};
  // Why Scroll is greyed, while it is.
  Gtk::Label* scrollNote = nullptr;
  Gtk::Button* exit = nullptr;
};

} // namespace reader
