#pragma once
// One tile of the home grid or the full list: the site's icon above its title
// (and, for a sponsored entry, a line that says so). Activating it opens the
// shortcut's address text as stored; secondary click, the Menu key, Shift+F10
// or its "tile.actions" action ask the owner for its action panel, with the
// tile's frame in the owner's coordinates. A tile whose address is blank is
// disabled.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "home/HomeLayout.h"
#include "home/HomeShortcutIcon.h"
#include "home/HomeShortcutPreviewItem.h"
#include "runtime/ScopedConnection.h"

class HomeShortcutButton : public Gtk::Button {
public:
  struct Sizes {
    double outerSize = 60;
    double imageSize = 34;
    double labelWidth = 82;
  };
  struct Inputs {
    HomeShortcutPreviewItem item = {};
    Sizes sizes = {};
    bool accessibility = false;
    // Frames are measured in this widget's coordinates.
    Gtk::Widget* coordinateSpace = nullptr;
    std::function<void(const std::string&)> open = {};
    std::function<void(const HomeShortcutPreviewItem&, HomeRect)> showActions = {};
    HomeShortcutIcon::Services iconServices = {};
  };

  explicit HomeShortcutButton(Inputs inputs);
  ~HomeShortcutButton() override;

  const HomeShortcutPreviewItem& item() const { return inputs.item; }
  // The open rule: nothing for a blank address, else the address as stored.
  void openShortcut();
  void requestActions();
  // Zero until the tile has been placed.
  HomeRect frame() const;
  std::string accessibleLabel() const;
  HomeShortcutIcon& icon() { return *iconWidget; }

private:
  void applyTexts();

  Inputs inputs;
  // Owned by the button through its child.
  HomeShortcutIcon* iconWidget = nullptr;
  Gtk::Label* title = nullptr;
  Gtk::Label* sponsoredLine = nullptr;
  runtime::ScopedConnection languageConnection;
};
