#pragma once
// The overview's list of entries: only the rows in view exist, from a small
// pool (app::PooledRows), so a window of hundreds of tabs opens and closes its
// overview at the cost of a screenful of rows.
// The keys that move through a list (Tab, the arrows, Home, End, Page Up and
// Page Down) scroll the entry they reach into view and bind its row first.
#include <gtkmm.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/lists/PooledRows.h"
#include "tabs/TabOverviewRow.h"

class TabOverviewRows : public app::PooledRows {
public:
  TabOverviewRows(TabOverviewRow::EntryAction select, TabOverviewRow::EntryAction close);
  ~TabOverviewRows() override;

  // The entries listed, each with how it shows; the rows in view show them after the next layout.
  void show(std::vector<WindowOverviewItem> entries, std::vector<OverviewEntryPresentation> presentations);
  // Every row's texts and menu in the current app language.
  void applyLanguage();

protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;

private:
  enum class Column { select, close };
  struct Place {
    std::size_t index;
    Column column;
  };
  int measuredRowHeight() const;
  std::optional<Place> focusedPlace() const;
  bool moveFocus(guint key, Gdk::ModifierType state);
  void focusPlace(Place place);

  TabOverviewRow::EntryAction selectAction;
  TabOverviewRow::EntryAction closeAction;
  std::vector<WindowOverviewItem> entries;
  std::vector<OverviewEntryPresentation> presentations;
  // Measures a row's height: every row is one line of title over one of subtitle.
  std::unique_ptr<TabOverviewRow> sizingRow;
};
