#pragma once
// One entry of the overview list: a select button (icon, title, subtitle,
// selection mark), a close button and a context menu with the same two actions.
// The menu is made at its first use: a window of hundreds of tabs opens the
// panel without a popover per row.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "tabs/TabOverviewEntries.h"

class TabOverviewRow : public Gtk::ListBoxRow {
public:
  using EntryAction = std::function<void(const WindowOverviewItem&)>;

  // The actions may replace or destroy this row; the row touches nothing of
  // itself after calling one.
  TabOverviewRow(WindowOverviewItem item, const OverviewEntryPresentation& presentation, EntryAction select,
                 EntryAction close);
  ~TabOverviewRow() override;

  // The same entry in a new state (title, address, selection): the row keeps its widgets.
  void show(WindowOverviewItem item, const OverviewEntryPresentation& presentation);

  const WindowOverviewItem& item() const { return entry; }
  const OverviewEntryPresentation& shown() const { return presented; }

  Gtk::Label& titleLabel() { return title; }
  // Runs a context-menu item: "open" or "close".
  void activateMenuItem(const Glib::ustring& name);

private:
  void applyPresentation();
  void popUpMenu(double x, double y);
  void releaseMenu();

  WindowOverviewItem entry;
  OverviewEntryPresentation presented;

  Gtk::Box layout{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Button select;
  Gtk::Box label{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Image icon;
  Gtk::Box texts{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label title;
  Gtk::Label subtitle;
  Gtk::Image checkmark;
  Gtk::Button close;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  EntryAction selectAction;
  EntryAction closeAction;
  std::unique_ptr<Gtk::PopoverMenu> menu;
};
