#pragma once
// A list of hundreds or thousands of rows of one height: as tall as all of
// them for the scroller around it, but only the rows in view exist, taken
// from a small pool as the list scrolls and bound to the entry they show.
// GTK 4.8's list view makes a row for up to 200 items around its scroll place
// whatever is in view; this opens a long list at the cost of a screenful.
// Rows are taken and bound right after the window's layout, never while it is
// laid out: a row's new text asks for a new size, and asked during the layout
// GTK 4.8 marks every widget up to the window as needing one while clearing
// only their allocations, so later requests from inside stop half way and the
// list is drawn without an allocation (HACKING.md, "Deferral").
#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/ScopedConnection.h"

namespace app {

struct PooledRowsSource {
  // Makes a row for the pool.
  std::function<std::unique_ptr<Gtk::Widget>()> make;
  // Gives a pooled row the looks, texts and name of an entry.
  std::function<void(Gtk::Widget& row, std::size_t index)> bind;
  // A row going back to the pool lets go of its entry (answers to no entry's name).
  std::function<void(Gtk::Widget& row)> release;
  // Every row's height.
  std::function<int()> rowHeight;
};

class PooledRows : public Gtk::Widget {
public:
  explicit PooledRows(PooledRowsSource source);
  ~PooledRows() override;

  // The adjustment that scrolls the rows: only the rows it shows are made.
  void follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment);
  // A new number of entries binds every shown row again.
  void setCount(std::size_t count);
  std::size_t entryCount() const { return count; }
  // Binds a shown row again (its entry's looks changed).
  void rebind(std::size_t index);
  void rebindAll();
  // Gives the rows in view their widgets and entries now; never call it during the layout.
  void prepareRows();

  int rowHeight() const;
  const Glib::RefPtr<Gtk::Adjustment>& scrolledBy() const { return adjustment; }
  // The row bound to the entry, if it has one.
  Gtk::Widget* rowOf(std::size_t index) const;
  // The entry a row is bound to; none for a row in the pool or another widget.
  std::optional<std::size_t> entryOf(const Gtk::Widget& row) const;
  void forEachRow(const std::function<void(Gtk::Widget& row)>& visit);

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
  Range rangeInView() const;

  PooledRowsSource source;
  std::size_t count = 0;
  Glib::RefPtr<Gtk::Adjustment> adjustment;
  std::vector<std::unique_ptr<PooledRow>> pool;
  std::optional<Range> prepared;
  int allocatedHeight = 0;
  runtime::ScopedConnection scrolled;
  runtime::ScopedConnection afterLayout;
};

} // namespace app
