/*
 * Splits the work between two steps that take turns. size_allocate_vfunc only places bound rows
 * and, when the range in view has moved, asks the frame clock for another layout phase;
 * prepareRows runs after that layout, binds the rows and queues the allocation that places them.
 * The range last bound is kept in prepared, and clearing it makes prepareRows work again even if
 * nothing scrolled. The pool owns the row widgets, while this widget is their GTK parent.
 */
#include "app/lists/PooledRows.h"

#include <algorithm>
#include <cmath>

#include "runtime/MainLoop.h"

namespace app {

struct PooledRows::PooledRow {
  std::unique_ptr<Gtk::Widget> widget;
  // The entry it shows; none while it waits in the pool.
  std::optional<std::size_t> index;
  // Asks for a bind even if the entry stays the same; a new row starts this way.
  bool stale = true;
};

PooledRows::PooledRows(PooledRowsSource given) : source(std::move(given)) {
  set_overflow(Gtk::Overflow::HIDDEN);
  // While shown, the rows in view are bound right after each layout of the window.
  signal_map().connect([this] {
    // Without this, an unchanged range would make prepareRows return early after the list is shown
    // again.
    prepared.reset();
    // The frame clock is there only while the widget is realized, so the handler is connected on
    // map and dropped on unmap.
    afterLayout = get_frame_clock()->signal_layout().connect([this] { prepareRows(); }, true);
    queue_allocate();
  });
  signal_unmap().connect([this] { afterLayout.reset(); });
}

PooledRows::~PooledRows() {
  // The list may go from a row's own click: the rows leave now and end on the next idle turn.
  for (auto& pooled : pool) {
    pooled->widget->unparent();
    runtime::deleteWhenIdle(pooled->widget.release());
  }
}

void PooledRows::follow(const Glib::RefPtr<Gtk::Adjustment>& given) {
  adjustment = given;
  if (adjustment) scrolled = adjustment->signal_value_changed().connect([this] { queue_allocate(); });
}

void PooledRows::setCount(std::size_t entries) {
  // Any index may now mean another entry, so all rows turn stale; the resize is needed because the
  // list's height follows the count.
  count = entries;
  rebindAll();
  queue_resize();
}

// An entry with no row needs no mark: it is bound when it comes into view.
void PooledRows::rebind(std::size_t index) {
  for (auto& pooled : pool)
    if (pooled->index == index) {
      pooled->stale = true;
      prepared.reset();
    }
  queue_allocate();
}

void PooledRows::rebindAll() {
  for (auto& pooled : pool) pooled->stale = true;
  prepared.reset();
  queue_allocate();
}

// At least 1, because rangeInView divides by it.
int PooledRows::rowHeight() const { return std::max(1, source.rowHeight ? source.rowHeight() : 1); }

// The widget stands for this entry only until prepareRows gives it another one.
Gtk::Widget* PooledRows::rowOf(std::size_t index) const {
  for (const auto& pooled : pool)
    if (pooled->index == index) return pooled->widget.get();
  return nullptr;
}

std::optional<std::size_t> PooledRows::entryOf(const Gtk::Widget& row) const {
  for (const auto& pooled : pool)
    if (pooled->widget.get() == &row) return pooled->index;
  return std::nullopt;
}

void PooledRows::forEachRow(const std::function<void(Gtk::Widget& row)>& visit) {
  for (auto& pooled : pool) visit(*pooled->widget);
}

Gtk::SizeRequestMode PooledRows::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void PooledRows::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                               int& naturalBaseline) const {
  minimum = natural = orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(count) * rowHeight() : 0;
  minimumBaseline = naturalBaseline = -1;
}

PooledRows::Range PooledRows::rangeInView() const {
  const int height = rowHeight();
  const double top = adjustment ? adjustment->get_value() : 0;
  // Until the adjustment knows its page size, the list's own allocated height stands in.
  const double page = adjustment && adjustment->get_page_size() > 0 ? adjustment->get_page_size() : allocatedHeight;
  const auto rows = static_cast<std::ptrdiff_t>(count);
  // Rounding outwards keeps partly visible rows. With height 40, top 100, page 200 and 50 entries,
  // first is floor(2.5) = 2 and last is ceil(7.5) = 8, which is exclusive: rows 2 to 7.
  const auto first = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(top / height)), 0, rows);
  const auto last =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil((top + page) / height)), first, rows);
  return {first, last};
}

void PooledRows::prepareRows() {
  const auto range = rangeInView();
  if (!get_mapped() || prepared == range) return;
  const auto inView = [&](const PooledRow& pooled) {
    return pooled.index && static_cast<std::ptrdiff_t>(*pooled.index) >= range.first &&
           static_cast<std::ptrdiff_t>(*pooled.index) < range.last;
  };
  // A row still in view keeps its widget (and the keys, if it has them); the others go back to the pool.
  std::vector<PooledRow*> free;
  for (auto& pooled : pool)
    if (!inView(*pooled)) {
      pooled->index.reset();
      free.push_back(pooled.get());
    }
  for (auto index = range.first; index < range.last; ++index) {
    const auto wanted = static_cast<std::size_t>(index);
    auto found = std::find_if(pool.begin(), pool.end(), [&](const auto& pooled) { return pooled->index == wanted; });
    PooledRow* pooled = found != pool.end() ? found->get() : nullptr;
    if (!pooled) {
      // The pool grows only when no row is free, so it levels off at the most rows ever in view at
      // once.
      if (free.empty()) free.push_back(&addPooledRow());
      pooled = free.back();
      free.pop_back();
      // A row taken straight from another entry gets no release call first, so bind has to
      // overwrite everything the old entry set.
      pooled->index = wanted;
      pooled->stale = true;
    }
    if (pooled->stale && source.bind) source.bind(*pooled->widget, wanted);
    pooled->stale = false;
    pooled->widget->set_child_visible(true);
  }
  for (auto* pooled : free) {
    pooled->widget->set_child_visible(false);
    // Rows that were already waiting are released again on each pass, so release must bear
    // repeated calls.
    if (source.release) source.release(*pooled->widget);
  }
  // Set before the allocation is queued, so that layout finds the range unchanged and asks for no
  // further phase.
  prepared = range;
  queue_allocate();
}

void PooledRows::size_allocate_vfunc(int width, int height, int) {
  allocatedHeight = height;
  // Other rows come into view: they are bound once this layout is over, and placed in the next, before drawing.
  if (prepared != rangeInView() && get_mapped()) get_frame_clock()->request_phase(Gdk::FrameClock::Phase::LAYOUT);
  const int rowHeight = this->rowHeight();
  for (auto& pooled : pool) {
    if (!pooled->index) continue;
    // GTK lays out only what was measured first.
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    pooled->widget->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    // Places are counted from the top of the whole list, not of the view: entry 5 at height 40
    // sits at y = 200.
    pooled->widget->size_allocate(Gtk::Allocation(0, static_cast<int>(*pooled->index) * rowHeight, width, rowHeight),
                                  -1);
  }
}

// The returned reference stays valid as the pool grows, since the vector holds pointers to the
// rows. make is called unchecked and has to return a widget.
PooledRows::PooledRow& PooledRows::addPooledRow() {
  auto pooled = std::make_unique<PooledRow>();
  pooled->widget = source.make();
  pooled->widget->set_parent(*this);
  pool.push_back(std::move(pooled));
  return *pool.back();
}

} // namespace app
