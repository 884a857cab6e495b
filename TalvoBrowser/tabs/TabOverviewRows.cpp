#include "tabs/TabOverviewRows.h"

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"
#include "runtime/MainLoop.h"

struct TabOverviewRows::PooledRow {
  PooledRow(const TabOverviewRow::EntryAction& select, const TabOverviewRow::EntryAction& close) : row(select, close) {}
  TabOverviewRow row;
  // The entry's place it shows; none while it waits in the pool.
  std::optional<std::size_t> index;
  bool stale = true;
};

namespace {

// Lines in the scripts with the tallest fonts size every row, whatever a title is written in.
OverviewEntryPresentation sizingPresentation() {
  OverviewEntryPresentation sample;
  sample.title = "Ag \u4e2d \u0639\u0631\u0628\u064a \u0e44\u0e17\u0e22";
  sample.subtitle = sample.title;
  sample.isSelected = true;
  return sample;
}

} // namespace

TabOverviewRows::TabOverviewRows(TabOverviewRow::EntryAction select, TabOverviewRow::EntryAction close)
    : selectAction(std::move(select)), closeAction(std::move(close)) {
  property_accessible_role() = Gtk::Accessible::Role::LIST;
  set_overflow(Gtk::Overflow::HIDDEN);
  sizingRow = std::make_unique<TabOverviewRow>(TabOverviewRow::EntryAction{}, TabOverviewRow::EntryAction{});
  sizingRow->bind(WindowOverviewItem::browser(ostrel::BrowserTab::fresh("", ostrel::TabPrivacy::standard)),
                  sizingPresentation());
  sizingRow->set_name("");
  setAccessibleHidden(*sizingRow, true);
  sizingRow->set_parent(*this);
  sizingRow->set_child_visible(false);
  // While shown, the rows in view are bound right after each layout of the window.
  signal_map().connect([this] {
    prepared.reset();
    afterLayout = get_frame_clock()->signal_layout().connect([this] { prepareRows(); }, true);
    queue_allocate();
  });
  signal_unmap().connect([this] { afterLayout.reset(); });

  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) { return moveFocus(key, state); }, false);
  add_controller(keys);
}

TabOverviewRows::~TabOverviewRows() {
  // The panel may go from a row's own click: the rows leave now and end on the next idle turn.
  for (auto& pooled : pool) {
    pooled->row.unparent();
    runtime::deleteWhenIdle(pooled.release());
  }
  sizingRow->unparent();
}

void TabOverviewRows::follow(const Glib::RefPtr<Gtk::Adjustment>& given) {
  adjustment = given;
  if (adjustment) scrolled = adjustment->signal_value_changed().connect([this] { queue_allocate(); });
}

void TabOverviewRows::show(std::vector<WindowOverviewItem> listed, std::vector<OverviewEntryPresentation> shownAs) {
  entries = std::move(listed);
  presentations = std::move(shownAs);
  for (auto& pooled : pool) pooled->stale = true;
  prepared.reset();
  queue_resize();
}

void TabOverviewRows::applyLanguage() {
  for (auto& pooled : pool) pooled->row.applyLanguage();
  queue_resize();
}

int TabOverviewRows::rowHeight() const {
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  sizingRow->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  return std::max(1, natural);
}

Gtk::SizeRequestMode TabOverviewRows::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void TabOverviewRows::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                    int& naturalBaseline) const {
  if (orientation == Gtk::Orientation::VERTICAL) {
    minimum = natural = static_cast<int>(entries.size()) * rowHeight();
  } else {
    int rowMinimumBaseline = 0, rowNaturalBaseline = 0;
    sizingRow->measure(orientation, -1, minimum, natural, rowMinimumBaseline, rowNaturalBaseline);
  }
  minimumBaseline = naturalBaseline = -1;
}

TabOverviewRows::Range TabOverviewRows::rangeInView() const {
  const int height = rowHeight();
  const double top = adjustment ? adjustment->get_value() : 0;
  const double page = adjustment && adjustment->get_page_size() > 0 ? adjustment->get_page_size() : get_height();
  const auto rows = static_cast<std::ptrdiff_t>(entries.size());
  const auto first = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(top / height)), 0, rows);
  const auto last =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil((top + page) / height)), first, rows);
  return {first, last};
}

void TabOverviewRows::prepareRows() {
  const auto range = rangeInView();
  if (!get_mapped() || prepared == range) return;
  const auto inView = [&](const PooledRow& pooled) {
    return pooled.index && static_cast<std::ptrdiff_t>(*pooled.index) >= range.first &&
           static_cast<std::ptrdiff_t>(*pooled.index) < range.last;
  };
  // A row still in view keeps its widgets (and the keys, if it has them); the others go back to the pool.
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
      if (free.empty()) free.push_back(&addPooledRow());
      pooled = free.back();
      free.pop_back();
      pooled->index = wanted;
      pooled->stale = true;
    }
    if (pooled->stale) pooled->row.bind(entries[wanted], presentations[wanted]);
    pooled->stale = false;
    pooled->row.set_child_visible(true);
  }
  for (auto* pooled : free) {
    pooled->row.set_child_visible(false);
    pooled->row.unbind();
  }
  prepared = range;
  queue_allocate();
}

void TabOverviewRows::size_allocate_vfunc(int width, int, int) {
  // Other rows come into view: they are bound once this layout is over, and placed in the next, before drawing.
  if (prepared != rangeInView() && get_mapped()) get_frame_clock()->request_phase(Gdk::FrameClock::Phase::LAYOUT);
  const int height = rowHeight();
  for (auto& pooled : pool) {
    if (!pooled->index) continue;
    // GTK lays out only what was measured first.
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    pooled->row.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    pooled->row.size_allocate(Gtk::Allocation(0, static_cast<int>(*pooled->index) * height, width, height), -1);
  }
}

TabOverviewRows::PooledRow& TabOverviewRows::addPooledRow() {
  pool.push_back(std::make_unique<PooledRow>(selectAction, closeAction));
  pool.back()->row.set_parent(*this);
  return *pool.back();
}

std::optional<TabOverviewRows::Place> TabOverviewRows::focusedPlace() const {
  GtkWidget* focused = gtk_widget_get_focus_child(const_cast<GtkWidget*>(gobj()));
  for (const auto& pooled : pool) {
    auto& row = const_cast<TabOverviewRow&>(pooled->row);
    if (GTK_WIDGET(row.gobj()) != focused || !pooled->index) continue;
    GtkWidget* within = gtk_widget_get_focus_child(GTK_WIDGET(row.gobj()));
    if (within == GTK_WIDGET(row.selectButton().gobj())) return Place{*pooled->index, Column::select};
    if (within == GTK_WIDGET(row.closeButton().gobj())) return Place{*pooled->index, Column::close};
  }
  return std::nullopt;
}

bool TabOverviewRows::moveFocus(guint key, Gdk::ModifierType state) {
  const auto place = focusedPlace();
  if (!place || entries.empty()) return false;
  const std::size_t last = entries.size() - 1;
  const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  const auto pageRows = static_cast<std::size_t>(
      std::max(1.0, std::floor((adjustment ? adjustment->get_page_size() : get_height()) / rowHeight())));
  std::optional<Place> next;
  switch (key) {
  case GDK_KEY_Tab:
  case GDK_KEY_KP_Tab:
  case GDK_KEY_ISO_Left_Tab:
    if (shift || key == GDK_KEY_ISO_Left_Tab) {
      if (place->column == Column::close)
        next = Place{place->index, Column::select};
      else if (place->index > 0)
        next = Place{place->index - 1, Column::close};
    } else {
      if (place->column == Column::select)
        next = Place{place->index, Column::close};
      else if (place->index < last)
        next = Place{place->index + 1, Column::select};
    }
    break;
  case GDK_KEY_Down:
  case GDK_KEY_KP_Down:
    if (place->index < last) next = Place{place->index + 1, place->column};
    break;
  case GDK_KEY_Up:
  case GDK_KEY_KP_Up:
    if (place->index > 0) next = Place{place->index - 1, place->column};
    break;
  case GDK_KEY_Page_Down:
  case GDK_KEY_KP_Page_Down: next = Place{std::min(last, place->index + pageRows), place->column}; break;
  case GDK_KEY_Page_Up:
  case GDK_KEY_KP_Page_Up: next = Place{place->index - std::min(place->index, pageRows), place->column}; break;
  case GDK_KEY_Home:
  case GDK_KEY_KP_Home: next = Place{0, place->column}; break;
  case GDK_KEY_End:
  case GDK_KEY_KP_End: next = Place{last, place->column}; break;
  default: return false;
  }
  // Past either end the keys leave the list as they would leave any other.
  if (!next) return false;
  focusPlace(*next);
  return true;
}

void TabOverviewRows::focusPlace(Place place) {
  if (adjustment) {
    const double top = static_cast<double>(place.index) * rowHeight();
    const double bottom = top + rowHeight();
    double value = adjustment->get_value();
    if (top < value)
      value = top;
    else if (bottom > value + adjustment->get_page_size())
      value = bottom - adjustment->get_page_size();
    adjustment->set_value(value);
  }
  prepareRows();
  for (auto& pooled : pool)
    if (pooled->index == place.index) {
      (place.column == Column::select ? pooled->row.selectButton() : pooled->row.closeButton()).grab_focus();
      // The row that had the keys may have gone back to the pool, which let the window drop its focus ring.
      if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) window->set_focus_visible(true);
      return;
    }
}
