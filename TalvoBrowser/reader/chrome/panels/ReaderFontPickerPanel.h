#pragma once
// The reader's font families: the system font on a wide row, the three
// downloadable families in a two-column grid. A tap brings the family into
// use through the font manager (downloading it when missing, every row off
// meanwhile) and then selects it and closes the picker; a failure leaves the
// picker open with the manager's error under the grid.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>

#include "reader/chrome/ReaderPanelDismissButton.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/screen/ReaderFontManager.h"
#include "runtime/ScopedConnection.h"

namespace reader {

struct ReaderFontPickerPanelInputs {
  ReaderSettingBinding<ReaderFontFamily> selection;
  std::function<ReaderTheme()> theme;
  ReaderFontManager* manager = nullptr;
  std::function<void()> close;
};

// What a row's badge shows, by the first rule that holds.
enum class ReaderFontRowBadge { spinner, selected, available, download };
ReaderFontRowBadge fontRowBadge(bool beingDownloaded, bool selected, bool available);

class ReaderFontPickerPanel : public Gtk::ScrolledWindow {
public:
  explicit ReaderFontPickerPanel(ReaderFontPickerPanelInputs inputs);
  ~ReaderFontPickerPanel() override;

  void refresh();
  Gtk::Button& row(ReaderFontFamily family) { return *rows[static_cast<std::size_t>(family)].button; }
  ReaderFontRowBadge badge(ReaderFontFamily family) const { return rows[static_cast<std::size_t>(family)].shown; }

private:
  struct Row {
    Gtk::Button* button = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* description = nullptr;
    Gtk::Box* badgeBox = nullptr;
    Gtk::Spinner* spinner = nullptr;
    Gtk::Widget* done = nullptr;
    Gtk::Label* symbol = nullptr;
    ReaderFontRowBadge shown = ReaderFontRowBadge::download;
  };
  Gtk::Button& makeRow(ReaderFontFamily family);
  void choose(ReaderFontFamily family);

  ReaderFontPickerPanelInputs inputs;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label* title = nullptr;
  std::unique_ptr<ReaderPanelDismissButton> dismiss;
  std::array<Row, 4> rows{};
  Gtk::Label* error = nullptr;
  runtime::ScopedConnection managerChanged;
};

} // namespace reader
