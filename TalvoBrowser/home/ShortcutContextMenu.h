#pragma once
// The small action panel beside a home tile: edit (not for sponsored
// entries), delete, share and cancel. It covers the home page with a clear
// backdrop: a click outside the panel, the cancel row or Escape dismisses it.
// It keeps no state and reports the chosen action to its owner.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "home/ShortcutContextAction.h"
#include "runtime/ScopedConnection.h"

class ShortcutContextMenu : public Gtk::Widget {
public:
  ShortcutContextMenu(ShortcutContextPresentation presentation, bool accessibility,
                      std::function<void(ShortcutContextAction)> perform, std::function<void()> dismiss);
  ~ShortcutContextMenu() override;

  const ShortcutContextPresentation& presentation() const { return shown; }
  Gtk::Box& panel() { return panelBox; }
  // The panel's frame in the menu's coordinates after the last allocation.
  HomeRect panelFrame() const { return lastPanelFrame; }
  // Keys go to the first row.
  void focusFirstRow();

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void applyTexts();

  ShortcutContextPresentation shown;
  bool accessibility;
  std::function<void(ShortcutContextAction)> perform;
  std::function<void()> dismiss;
  std::vector<ShortcutContextAction> actions;
  double rowHeight;
  Gtk::Box panelBox{Gtk::Orientation::VERTICAL};
  std::vector<Gtk::Button*> rows;
  Gtk::Button* cancelRow = nullptr;
  HomeRect lastPanelFrame;
  runtime::ScopedConnection languageConnection;
};
