/*
 * Reports the height of the whole chapter list but keeps button widgets just for the rows in view,
 * reusing them as the list scrolls. Scrolling, rebinding and a new count all lead to an
 * allocation; if the range in view no longer matches prepared, the allocation asks the frame clock
 * for another layout phase. After that phase prepareRows() hands out and binds the widgets, then
 * queues the allocation that places them.
 */
#include "reader/chrome/ReaderCatalogChapterRows.h"

#include <algorithm>
#include <cmath>

namespace reader {

// Held by unique_ptr in the pool, so its address stays the same when the vector grows; the click
// handler and prepareRows() keep raw pointers to it.
struct ReaderCatalogChapterRows::PooledRow {
  Gtk::Button button;
  Gtk::Label label;
  // The chapter it shows; none while it waits in the pool.
  std::optional<std::size_t> index;
  // True while the looks don't match the chapter, which makes prepareRows() call bind.
  bool stale = true;
};

ReaderCatalogChapterRows::ReaderCatalogChapterRows(int height, ReaderCatalogChapterRowsActions actions)
    : rowHeight(height), act(std::move(actions)) {
  set_overflow(Gtk::Overflow::HIDDEN);
  // While shown, the rows in view are made right after each layout of the window.
  signal_map().connect([this] {
    // Forgetting the prepared range makes the rows be checked again after the widget was hidden,
    // even if the scroll place is the same.
    prepared.reset();
    afterLayout = get_frame_clock()->signal_layout().connect([this] { prepareRows(); }, true);
    queue_allocate();
  });
  signal_unmap().connect([this] { afterLayout.reset(); });
}

ReaderCatalogChapterRows::~ReaderCatalogChapterRows() {
  // Children attached with set_parent() must be detached by hand before their parent goes away.
  for (auto& row : pool) row->button.unparent();
}

void ReaderCatalogChapterRows::follow(const Glib::RefPtr<Gtk::Adjustment>& given) {
  adjustment = given;
  if (adjustment) scrolled = adjustment->signal_value_changed().connect([this] { queue_allocate(); });
}

void ReaderCatalogChapterRows::setCount(std::size_t rows) {
  count = rows;
  rebindAll();
  queue_resize();
}

// A chapter out of view has no row to mark; it is bound when it next takes one.
void ReaderCatalogChapterRows::rebind(std::size_t index) {
  for (auto& row : pool)
    if (row->index == index) {
      row->stale = true;
      prepared.reset();
    }
  queue_allocate();
}

void ReaderCatalogChapterRows::rebindAll() {
  for (auto& row : pool) row->stale = true;
  // Without this, prepareRows() would see an unchanged range and return before reaching the stale
  // rows.
  prepared.reset();
  queue_allocate();
}

Gtk::SizeRequestMode ReaderCatalogChapterRows::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ReaderCatalogChapterRows::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                             int& minimumBaseline, int& naturalBaseline) const {
  // 1000 chapters with rows of 40 ask for a height of 40000. The width asks for nothing, so the
  // rows take what they are given.
  minimum = natural = orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(count) * rowHeight : 0;
  minimumBaseline = naturalBaseline = -1;
}

// The range includes first and excludes last, and rows cut by an edge count as in view. With rows
// of 40, a top of 100 and a page of 200, floor(2.5) and ceil(7.5) give rows 2 to 7. Without a
// usable page size the widget's own height stands in.
ReaderCatalogChapterRows::Range ReaderCatalogChapterRows::rangeInView(int height) const {
  const double top = adjustment ? adjustment->get_value() : 0;
  const double page = adjustment && adjustment->get_page_size() > 0 ? adjustment->get_page_size() : height;
  const auto rows = static_cast<std::ptrdiff_t>(count);
  const auto first = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(top / rowHeight)), 0, rows);
  const auto last =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil((top + page) / rowHeight)), first, rows);
  return {first, last};
}

// Going from rows 2 to 7 to rows 4 to 9 frees the widgets of 2 and 3 and gives them to 8 and 9;
// the rest are untouched. The pool grows when no free widget is left.
void ReaderCatalogChapterRows::prepareRows() {
  const auto range = rangeInView(allocatedHeight);
  if (!get_mapped() || prepared == range) return;
  const auto shown = [&](const PooledRow& row) {
    return row.index && static_cast<std::ptrdiff_t>(*row.index) >= range.first &&
           static_cast<std::ptrdiff_t>(*row.index) < range.last;
  };
  // A row still in view keeps its widget; the others go back to the pool.
  std::vector<PooledRow*> free;
  for (auto& row : pool)
    if (!shown(*row)) {
      // Cleared before the search below, so a freed row can't be found under its old chapter.
      row->index.reset();
      free.push_back(row.get());
    }
  for (auto index = range.first; index < range.last; ++index) {
    const auto wanted = static_cast<std::size_t>(index);
    auto found = std::find_if(pool.begin(), pool.end(), [&](const auto& row) { return row->index == wanted; });
    PooledRow* row = found != pool.end() ? found->get() : nullptr;
    if (!row) {
      if (free.empty()) free.push_back(&addPooledRow());
      row = free.back();
      free.pop_back();
      row->index = wanted;
      row->stale = true;
    }
    if (row->stale && act.bind) act.bind(row->button, row->label, wanted);
    row->stale = false;
    row->button.set_child_visible(true);
  }
  // A row in the pool answers to no chapter's name.
  for (auto* row : free) {
    row->button.set_child_visible(false);
    row->button.set_name("");
  }
  // Recorded before the allocation is queued, so that allocation finds a matching range and
  // doesn't ask for yet another layout.
  prepared = range;
  queue_allocate();
}

void ReaderCatalogChapterRows::size_allocate_vfunc(int width, int height, int) {
  allocatedHeight = height;
  // Other rows come into view: they are made once this layout is over, and placed in the next, before drawing.
  if (prepared != rangeInView(height) && get_mapped()) get_frame_clock()->request_phase(Gdk::FrameClock::Phase::LAYOUT);
  for (auto& row : pool) {
    if (!row->index) continue;
    // GTK lays out only what was measured first.
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    row->button.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    // Placed by its chapter's position in the full list, not by the scroll place: the scroller
    // around moves the widget as a whole.
    row->button.size_allocate(Gtk::Allocation(0, static_cast<int>(*row->index) * rowHeight, width, rowHeight), -1);
  }
}

ReaderCatalogChapterRows::PooledRow& ReaderCatalogChapterRows::addPooledRow() {
  auto row = std::make_unique<PooledRow>();
  row->button.set_has_frame(false);
  row->button.set_focus_on_click(false);
  row->label.set_xalign(0);
  row->label.set_ellipsize(Pango::EllipsizeMode::END);
  // Keeps a long title from asking for its full width; it is shortened with an ellipsis instead.
  row->label.set_max_width_chars(1);
  row->label.set_single_line_mode(true);
  row->button.set_child(row->label);
  row->button.set_parent(*this);
  row->button.signal_clicked().connect([this, raw = row.get()] {
    // The chapter is looked up at the click, since the same button serves different chapters over
    // time. The test against count covers a list that shrank before its rows were prepared again.
    if (raw->index && *raw->index < count && act.choose) act.choose(*raw->index);
  });
  pool.push_back(std::move(row));
  return *pool.back();
}

} // namespace reader
