#pragma once
// One entry of the overview list: a select button (icon, title, subtitle,
// selection mark), a close button and a context menu with the same two actions.
// Rows are pooled: the list binds a row to the entry it shows now and to
// another as the list scrolls. The menu is made at its first use.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "tabs/TabOverviewEntries.h"

class TabOverviewRow : public Gtk::Box {
public:
  using EntryAction = std::function<void(const WindowOverviewItem&)>;

  // The actions may replace or destroy this row; the row touches nothing of
  // itself after calling one.
  TabOverviewRow(EntryAction select, EntryAction close);
  ~TabOverviewRow() override;

  // Shows an entry; the same entry in the same state changes nothing.
  void bind(const WindowOverviewItem& item, const OverviewEntryPresentation& presentation);
  // Back to the pool: the row answers to no entry's name.
  void unbind();
  // Texts and menu in the current app language.
  void applyLanguage();

  const std::optional<WindowOverviewItem>& item() const { return entry; }
  Gtk::Button& selectButton() { return select; }
  Gtk::Button& closeButton() { return close; }
  // Runs a context-menu item: "open" or "close".
  void activateMenuItem(const Glib::ustring& name);

private:
  void applyPresentation();
  void popUpMenu(double x, double y);
  void releaseMenu();
  void runOnEntry(const EntryAction& action);

  std::optional<WindowOverviewItem> entry;
  std::optional<OverviewEntryPresentation> presented;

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
