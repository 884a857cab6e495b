#pragma once
// The page's context menu: a transparent layer over the area the window gives
// it, with a card of large text rows at the bottom centre. A row reports its
// action through perform, a press on the layer beside the card (or Escape)
// reports dismiss; presses on the card's own padding do nothing. It keeps no
// state and never closes itself: the window removes it.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "runtime/ScopedConnection.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "web/contextmenu/WebContextMenuLayout.h"
#include "web/contextmenu/WebContextMenuPresentation.h"

class TalvoWebContextMenuView : public Gtk::Widget {
public:
  TalvoWebContextMenuView(WebContextMenuPresentation presentation, std::function<void(WebContextMenuAction)> perform,
                          std::function<void()> dismiss,
                          double itemFontSize = webcontextmenu::defaultItemFontSize);
  ~TalvoWebContextMenuView() override;

  const WebContextMenuPresentation& presentation() const { return shownPresentation; }
  Gtk::Allocation cardFrame() const { return cardAllocation; }
  // The row of an action, or nullptr when the card does not offer it.
  Gtk::Button* rowButton(WebContextMenuAction action);
  // The point (in the view's coordinates) lies on the card.
  bool isOnCard(double x, double y) const;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  // Focus goes to the first row, so the keyboard can choose at once.
  bool grab_focus_vfunc() override;

private:
  struct Row {
    WebContextMenuAction action;
    Gtk::Button* button;
    Gtk::Label* label;
  };

  void applyTexts();
  void dismissSoon();

  WebContextMenuPresentation shownPresentation;
  std::function<void(WebContextMenuAction)> performAction;
  std::function<void()> dismissAction;
  Gtk::Box cardBox{Gtk::Orientation::VERTICAL, webcontextmenu::rowSpacing};
  std::vector<Row> rows;
  Gtk::Allocation cardAllocation;
  runtime::ScopedConnection languageConnection;
};
