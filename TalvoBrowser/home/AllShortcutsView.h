#pragma once
// The full list of home shortcuts: a back button and the title above a grid
// of tiles, every one marked not sponsored. It stores nothing; back, open and
// the tiles' action requests go to its owner.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "home/HomeLayoutWidgets.h"
#include "home/HomeShortcutButton.h"
#include "runtime/ScopedConnection.h"

class AllShortcutsView : public Gtk::ScrolledWindow {
public:
  struct Inputs {
    std::vector<HomeShortcut> shortcuts = {};
    bool accessibility = false;
    Gtk::Widget* coordinateSpace = nullptr;
    std::function<void()> back = {};
    std::function<void(const std::string&)> open = {};
    std::function<void(const HomeShortcutPreviewItem&, HomeRect)> showActions = {};
    HomeShortcutIcon::Services iconServices = {};
  };

  explicit AllShortcutsView(Inputs inputs);
  ~AllShortcutsView() override;

  // Tiles are made again only when the list or the text size changed.
  void update(std::vector<HomeShortcut> shortcuts, bool accessibility);
  std::vector<HomeShortcutButton*> tiles() const;
  Gtk::Button& backButton() { return back; }

private:
  void rebuildTiles();
  void applyTexts();

  Inputs inputs;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Button back;
  Gtk::Label title;
  Gtk::Box balance;
  std::unique_ptr<HomeTileGrid> grid;
  std::unique_ptr<HomeWidthColumn> widthColumn;
  runtime::ScopedConnection languageConnection;
};
