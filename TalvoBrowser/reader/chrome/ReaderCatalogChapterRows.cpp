#include "reader/chrome/ReaderCatalogChapterRows.h"

#include <algorithm>
#include <cmath>

namespace reader {

struct ReaderCatalogChapterRows::PooledRow {
  Gtk::Button button;
  Gtk::Label label;
  // The chapter it shows; none while it waits in the pool.
  std::optional<std::size_t> index;
  bool stale = true;
};

ReaderCatalogChapterRows::ReaderCatalogChapterRows(int height, ReaderCatalogChapterRowsActions actions)
    : rowHeight(height), act(std::move(actions)) {
  set_overflow(Gtk::Overflow::HIDDEN);
  // Rows left unbound while hidden are bound once the list shows.
  signal_map().connect([this] {
    if (std::ranges::none_of(pool, [](const auto& row) { return row->index && row->stale; })) return;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { queue_allocate(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  });
}

ReaderCatalogChapterRows::~ReaderCatalogChapterRows() {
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

void ReaderCatalogChapterRows::rebind(std::size_t index) {
  for (auto& row : pool)
    if (row->index == index) row->stale = true;
  queue_allocate();
}

void ReaderCatalogChapterRows::rebindAll() {
  for (auto& row : pool) row->stale = true;
  queue_allocate();
}

Gtk::SizeRequestMode ReaderCatalogChapterRows::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ReaderCatalogChapterRows::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                             int& minimumBaseline, int& naturalBaseline) const {
  minimum = natural = orientation == Gtk::Orientation::VERTICAL ? static_cast<int>(count) * rowHeight : 0;
  minimumBaseline = naturalBaseline = -1;
}

void ReaderCatalogChapterRows::size_allocate_vfunc(int width, int height, int) {
  const double top = adjustment ? adjustment->get_value() : 0;
  const double page = adjustment && adjustment->get_page_size() > 0 ? adjustment->get_page_size() : height;
  const auto rows = static_cast<std::ptrdiff_t>(count);
  const auto first = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(top / rowHeight)), 0, rows);
  const auto last =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil((top + page) / rowHeight)), first, rows);
  const auto shown = [&](const PooledRow& row) {
    return row.index && static_cast<std::ptrdiff_t>(*row.index) >= first &&
           static_cast<std::ptrdiff_t>(*row.index) < last;
  };
  // A row still in view keeps its widget; the others go back to the pool.
  std::vector<PooledRow*> free;
  for (auto& row : pool)
    if (!shown(*row)) {
      row->index.reset();
      free.push_back(row.get());
    }
  for (auto index = first; index < last; ++index) {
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
    // Binding sets a row's text and classes, which asks for a new layout. Asked during an
    // allocation made while hidden (a drawer sliding in), GTK loses that request and the
    // list is never laid out again: the rows stay unbound until the list is shown.
    if (row->stale && act.bind && get_mapped()) {
      act.bind(row->button, row->label, wanted);
      row->stale = false;
    }
    row->button.set_child_visible(true);
    // GTK lays out only what was measured first.
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    row->button.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    row->button.size_allocate(Gtk::Allocation(0, static_cast<int>(index) * rowHeight, width, rowHeight), -1);
  }
  // A row in the pool answers to no chapter's name.
  for (auto* row : free) {
    row->button.set_child_visible(false);
    row->button.set_name("");
  }
}

ReaderCatalogChapterRows::PooledRow& ReaderCatalogChapterRows::addPooledRow() {
  auto row = std::make_unique<PooledRow>();
  row->button.set_has_frame(false);
  row->button.set_focus_on_click(false);
  row->label.set_xalign(0);
  row->label.set_ellipsize(Pango::EllipsizeMode::END);
  row->label.set_max_width_chars(1);
  row->label.set_single_line_mode(true);
  row->button.set_child(row->label);
  row->button.set_parent(*this);
  row->button.signal_clicked().connect([this, raw = row.get()] {
    if (raw->index && *raw->index < count && act.choose) act.choose(*raw->index);
  });
  pool.push_back(std::move(row));
  return *pool.back();
}

} // namespace reader
