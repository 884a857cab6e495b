#pragma once
// The catalog's chapter rows: as tall as all the chapters for the scroller
// around it, but only the rows in view exist, taken from a small pool as the
// list scrolls. A list view of GTK 4.8 makes a row for up to 200 items around
// its scroll place whatever is in view, and does so again after the catalog
// is centred on the chapter being read; this opens a book of thousands of
// chapters in one frame of a few rows.
// Rows are taken and bound after the window's layout, never while it is laid
// out: a row's new text asks for a new size, and asked during the layout GTK
// 4.8 marks every widget up to the window as needing one while clearing only
// their allocations, so later requests from inside the catalog stop half way
// and the drawer is drawn without an allocation.
#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/ScopedConnection.h"

namespace reader {

struct ReaderCatalogChapterRowsActions {
  // Gives a pooled row the looks and name of a chapter row.
  std::function<void(Gtk::Button& row, Gtk::Label& label, std::size_t index)> bind;
  std::function<void(std::size_t index)> choose;
};

class ReaderCatalogChapterRows : public Gtk::Widget {
public:
  ReaderCatalogChapterRows(int rowHeight, ReaderCatalogChapterRowsActions actions);
  ~ReaderCatalogChapterRows() override;

  // The adjustment that scrolls the rows: only the rows it shows are made.
  void follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment);
  // A new number of rows binds every shown row again.
  void setCount(std::size_t count);
  // Binds a shown row again (its looks changed).
  void rebind(std::size_t index);
  void rebindAll();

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
  PooledRow& addPooledRow();
  Range rangeInView(int height) const;
  // Gives the rows in view their widgets and looks; outside the layout.
  void prepareRows();

  int rowHeight;
  ReaderCatalogChapterRowsActions act;
  std::size_t count = 0;
  Glib::RefPtr<Gtk::Adjustment> adjustment;
  std::vector<std::unique_ptr<PooledRow>> pool;
  std::optional<Range> prepared;
  int allocatedHeight = 0;
  runtime::ScopedConnection scrolled;
  runtime::ScopedConnection afterLayout;
};

} // namespace reader
