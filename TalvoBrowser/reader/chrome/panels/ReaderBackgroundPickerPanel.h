#pragma once
// The reading backgrounds as a scrolling grid of sample tiles (picture,
// name, note, check mark); a tap makes that background the page's at once
// and the panel stays open.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>

#include "reader/chrome/ReaderPanelDismissButton.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/screen/ReaderBackgroundTexture.h"

class ReaderReadingBackground;

namespace reader {

struct ReaderBackgroundPickerPanelInputs {
  ReaderSettingBinding<ReaderBackgroundTexture> selection;
  std::function<ReaderTheme()> theme;
  std::function<void()> close;
};

class ReaderBackgroundPickerPanel : public Gtk::Box {
public:
  static constexpr int tileHeight = 78;

  explicit ReaderBackgroundPickerPanel(ReaderBackgroundPickerPanelInputs inputs);

  void refresh();
  Gtk::Button& tile(ReaderBackgroundTexture texture) { return *tiles[index(texture)].button; }
  bool hasPicture(ReaderBackgroundTexture texture) const;

private:
  struct Tile {
    Gtk::Button* button = nullptr;
    ReaderReadingBackground* picture = nullptr;
    Gtk::Box* shade = nullptr;
    Gtk::Box* border = nullptr;
    Gtk::Box* text = nullptr;
    Gtk::Widget* check = nullptr;
  };
  static std::size_t index(ReaderBackgroundTexture texture) { return static_cast<std::size_t>(toRaw(texture) + 1); }
  Gtk::Button& makeTile(ReaderBackgroundTexture texture);

  ReaderBackgroundPickerPanelInputs inputs;
  Gtk::Label* title = nullptr;
  std::unique_ptr<ReaderPanelDismissButton> dismiss;
  std::array<Tile, 10> tiles{};
};

} // namespace reader
