#pragma once
// The overview's list of entries: as tall as all the entries for the scroller
// around it, but only the rows in view exist, taken from a small pool as the
// list scrolls, so a window of hundreds of tabs opens and closes its overview
// at the cost of a screenful of rows. Rows are bound right after the window's
// layout, never while it is laid out (HACKING.md, "Deferral").
// The keys that move through a list (Tab, the arrows, Home, End, Page Up and
// Page Down) scroll the entry they reach into view and bind its row first.
#include <gtkmm.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/ScopedConnection.h"
#include "tabs/TabOverviewRow.h"

class TabOverviewRows : public Gtk::Widget {
public:
  TabOverviewRows(TabOverviewRow::EntryAction select, TabOverviewRow::EntryAction close);
  ~TabOverviewRows() override;

  // The adjustment that scrolls the rows: only the rows it shows are made.
  void follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment);
  // The entries listed, each with how it shows; the rows in view show them after the next layout.
  void show(std::vector<WindowOverviewItem> entries, std::vector<OverviewEntryPresentation> presentations);
  // Every row's texts and menu in the current app language.
  void applyLanguage();

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  struct PooledRow;
  struct Range {
    std::ptrdiff_t first = 0, last = 0;
    bool operator==(const Range&) const = default;
  };
  enum class Column { select, close };
  struct Place {
    std::size_t index;
    Column column;
  };
  PooledRow& addPooledRow();
  int rowHeight() const;
  Range rangeInView() const;
  // Gives the rows in view their widgets and entries; outside the layout.
  void prepareRows();
  std::optional<Place> focusedPlace() const;
  bool moveFocus(guint key, Gdk::ModifierType state);
  void focusPlace(Place place);

  TabOverviewRow::EntryAction selectAction;
  TabOverviewRow::EntryAction closeAction;
  std::vector<WindowOverviewItem> entries;
  std::vector<OverviewEntryPresentation> presentations;
  Glib::RefPtr<Gtk::Adjustment> adjustment;
  // Measures a row's height: every row is one line of title over one of subtitle.
  std::unique_ptr<TabOverviewRow> sizingRow;
  std::vector<std::unique_ptr<PooledRow>> pool;
  std::optional<Range> prepared;
  runtime::ScopedConnection scrolled;
  runtime::ScopedConnection afterLayout;
};
