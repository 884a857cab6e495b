#pragma once
// A shown window with a real text reader over a small book, and the settings
// sheets placed over it from the reader's open panel, as the chrome's panel
// table does: one sheet at a time, made again when the panel changes.
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "reader/chrome/panels/ReaderSettingsSheets.h"
#include "reader/textreader/TextReaderSettingBindings.h"
#include "reader/textreader/TextReaderView.h"
#include "support/FindWidget.h"

namespace settingstest {

// About twelve pages of numbered paragraphs.
inline std::string sampleBookText(const std::string& tag) {
  std::string text;
  for (int i = 0; i < 160; ++i)
    text += tag + " paragraph " + std::to_string(i) +
            ": the river ran past the old mill and the lanterns swayed in the evening wind.\n\n";
  return text;
}

class SettingsReaderWindow {
public:
  SettingsReaderWindow(const std::filesystem::path& book, int width = 900, int height = 760,
                       runtime::UserDefaults& defaults = runtime::UserDefaults::standard()) {
    // The first-use guide would take the open panel when the reader appears.
    defaults.setBool(reader::TextReaderSettingKeys::operationGuideSeen, true);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    reader::TextReaderInputs inputs;
    inputs.source = reader::TextReaderSource::file(book, book.stem().string());
    view = Gtk::make_managed<reader::TextReaderView>(std::move(inputs), defaults);
    window->set_child(*view);
    bindings = std::make_unique<reader::TextReaderSettingBindings>(view->model());
    panelChanged = view->model().overlaysChanged.connect([this] { showSheet(); });
    window->present();
  }
  ~SettingsReaderWindow() {
    panelChanged.disconnect();
    if (sheet) view->remove_overlay(*sheet);
    sheet.reset();
    window->unset_child();
  }

  reader::TextReaderModel& model() { return view->model(); }
  reader::TextReaderView& reader() { return *view; }
  Gtk::Window& shownWindow() { return *window; }
  Gtk::Widget* shownSheet() { return sheet.get(); }
  reader::ReaderSettingsSheetInputs sheetInputs() {
    auto inputs = bindings->sheetInputs([this] { ++resets; }, [this] { ++speechStops; });
    inputs.layoutAdjustmentChanged = [this, pass = inputs.layoutAdjustmentChanged](bool started) {
      ++(started ? adjustmentStarts : adjustmentEnds);
      pass(started);
    };
    return inputs;
  }
  // A control of this window's sheet by its widget name (the reader's own
  // chrome shows a copy of the sheet too; this one counts the adjustments).
  template <typename Widget = Gtk::Widget>
  Widget* control(std::string_view name) {
    if (sheet)
      if (auto* found = dynamic_cast<Widget*>(testsupport::findWidget(*sheet, name))) return found;
    return dynamic_cast<Widget*>(testsupport::findWidget(*window, name));
  }

  int resets = 0;
  int speechStops = 0;
  int adjustmentStarts = 0;
  int adjustmentEnds = 0;
  std::unique_ptr<reader::TextReaderSettingBindings> bindings;

private:
  void showSheet() {
    const auto panel = view->model().overlays().panel();
    if (panel == shownPanel) return;
    shownPanel = panel;
    if (sheet) view->remove_overlay(*sheet);
    sheet = panel ? reader::makeReaderSettingsSheet(*panel, sheetInputs()) : nullptr;
    if (sheet) view->add_overlay(*sheet);
  }

  std::unique_ptr<Gtk::Window> window;
  reader::TextReaderView* view = nullptr;
  std::unique_ptr<Gtk::Widget> sheet;
  std::optional<TalvoReaderPanel> shownPanel;
  sigc::connection panelChanged;
};

} // namespace settingstest
