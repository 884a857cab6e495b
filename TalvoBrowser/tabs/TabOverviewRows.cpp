/*
 * Shows a long list with few widgets: the base class calls back for the entry and presentation at
 * an index and binds them to a pooled row. One extra row, outside the pool and not drawn, is
 * measured to give the rows their height and the list its width. Rows come and go as the list
 * scrolls, so the keyboard path works on indexes: it finds the focused entry, picks a target,
 * scrolls there and has the target's row bound before focusing it.
 */
#include "tabs/TabOverviewRows.h"

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"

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

// The base is constructed before the members the callbacks read, so none of these callbacks may
// run until the member initialisers are done.
TabOverviewRows::TabOverviewRows(TabOverviewRow::EntryAction select, TabOverviewRow::EntryAction close)
    : app::PooledRows({
          .make = [this] { return std::make_unique<TabOverviewRow>(selectAction, closeAction); },
          .bind =
              [this](Gtk::Widget& row, std::size_t index) {
                static_cast<TabOverviewRow&>(row).bind(entries[index], presentations[index]);
              },
          .release = [](Gtk::Widget& row) { static_cast<TabOverviewRow&>(row).unbind(); },
          .rowHeight = [this] { return measuredRowHeight(); },
      }),
      selectAction(std::move(select)), closeAction(std::move(close)) {
  property_accessible_role() = Gtk::Accessible::Role::LIST;
  sizingRow = std::make_unique<TabOverviewRow>(TabOverviewRow::EntryAction{}, TabOverviewRow::EntryAction{});
  sizingRow->bind(WindowOverviewItem::browser(ostrel::BrowserTab::fresh("", ostrel::TabPrivacy::standard)),
                  sizingPresentation());
  sizingRow->set_name("");
  setAccessibleHidden(*sizingRow, true);
  // The parent lets the row be measured with the styles that apply inside the list; clearing child
  // visibility below keeps it from being drawn over the real rows.
  sizingRow->set_parent(*this);
  sizingRow->set_child_visible(false);

  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the list sees a key before the focused button does and before GTK moves
  // the focus itself, which could reach only rows that exist at that moment.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) { return moveFocus(key, state); }, false);
  add_controller(keys);
}

// GTK expects children to be unparented before their parent is finalized, and this row was
// attached by hand.
TabOverviewRows::~TabOverviewRows() { sizingRow->unparent(); }

void TabOverviewRows::show(std::vector<WindowOverviewItem> listed, std::vector<OverviewEntryPresentation> shownAs) {
  // Binding reads both vectors at the same index, so they must be equally long and in place before
  // the count changes.
  entries = std::move(listed);
  presentations = std::move(shownAs);
  setCount(entries.size());
}

void TabOverviewRows::applyLanguage() {
  forEachRow([](Gtk::Widget& row) { static_cast<TabOverviewRow&>(row).applyLanguage(); });
  queue_resize();
}

int TabOverviewRows::measuredRowHeight() const {
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  sizingRow->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  // The floor of 1 keeps a zero height from being handed to the base class, whatever the row
  // measures.
  return std::max(1, natural);
}

void TabOverviewRows::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
  if (orientation == Gtk::Orientation::VERTICAL) {
    app::PooledRows::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    return;
  }
  int rowMinimumBaseline = 0, rowNaturalBaseline = 0;
  // The width comes from the sizing row alone, so it does not change as longer or shorter titles
  // scroll past.
  sizingRow->measure(orientation, -1, minimum, natural, rowMinimumBaseline, rowNaturalBaseline);
  minimumBaseline = naturalBaseline = -1;
}

std::optional<TabOverviewRows::Place> TabOverviewRows::focusedPlace() const {
  auto* focused = const_cast<TabOverviewRows*>(this)->get_focus_child();
  const auto index = focused ? entryOf(*focused) : std::nullopt;
  if (!index) return std::nullopt;
  auto& row = static_cast<TabOverviewRow&>(*focused);
  // Focus is followed in two steps: the list's focus child gives the row, the row's focus child
  // the button. Focus anywhere else gives no place, and moveFocus then leaves the key alone.
  GtkWidget* within = gtk_widget_get_focus_child(GTK_WIDGET(row.gobj()));
  if (within == GTK_WIDGET(row.selectButton().gobj())) return Place{*index, Column::select};
  if (within == GTK_WIDGET(row.closeButton().gobj())) return Place{*index, Column::close};
  return std::nullopt;
}

bool TabOverviewRows::moveFocus(guint key, Gdk::ModifierType state) {
  const auto place = focusedPlace();
  if (!place || entries.empty()) return false;
  const std::size_t last = entries.size() - 1;
  const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  // A page is the number of whole rows that fit, at least one: a height of 500 with rows of 52
  // gives floor(9.6) = 9.
  const auto pageRows = static_cast<std::size_t>(
      std::max(1.0, std::floor((scrolledBy() ? scrolledBy()->get_page_size() : get_height()) / rowHeight())));
  std::optional<Place> next;
  switch (key) {
  case GDK_KEY_Tab:
  case GDK_KEY_KP_Tab:
  case GDK_KEY_ISO_Left_Tab:
    // Tab walks select, close, then the next entry's select: from close of entry 3 it goes to
    // select of entry 4, and backwards the same way.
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
  // Subtracting at most the index keeps the unsigned value from wrapping: entry 3 with 9 rows a
  // page goes to 0.
  case GDK_KEY_KP_Page_Up: next = Place{place->index - std::min(place->index, pageRows), place->column}; break;
  case GDK_KEY_Home:
  case GDK_KEY_KP_Home: next = Place{0, place->column}; break;
  case GDK_KEY_End:
  case GDK_KEY_KP_End: next = Place{last, place->column}; break;
  default: return false;
  }
  // Past either end the keys leave the list as they would leave any other.
  if (!next) return false;
  // A target equal to the current place still consumes the key, as End does on the last entry.
  focusPlace(*next);
  return true;
}

void TabOverviewRows::focusPlace(Place place) {
  if (const auto& adjustment = scrolledBy()) {
    // Scrolls by the least that shows the whole row: with rows of 50, a page of 400 and a value of
    // 100, entry 12 spans 600 to 650, so the value becomes 250.
    const double top = static_cast<double>(place.index) * rowHeight();
    const double bottom = top + rowHeight();
    double value = adjustment->get_value();
    if (top < value)
      value = top;
    else if (bottom > value + adjustment->get_page_size())
      value = bottom - adjustment->get_page_size();
    adjustment->set_value(value);
  }
  // The target may have had no row until now; it must be bound at the new scroll position before
  // rowOf can find it.
  prepareRows();
  auto* shown = static_cast<TabOverviewRow*>(rowOf(place.index));
  if (!shown) return;
  (place.column == Column::select ? shown->selectButton() : shown->closeButton()).grab_focus();
  // The row that had the keys may have gone back to the pool, which let the window drop its focus ring.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) window->set_focus_visible(true);
}
