/*
 * Stacks a thin loading line over a scrolled row of action buttons and keeps both in step with the
 * selected page. update() stores the values, page and host, remakes the slots only when the action
 * list differs, then sets the look and refreshes everything. Between updates, page signals lead to
 * refreshPage() or refreshProgress(), which work from the values and host stored last. Each layout
 * pass of the row ends in a callback that works out where the downloads button stands and tells
 * the owner later, from an idle handler.
 */
#include "chrome/addresstoolbar/AddressToolbar.h"

#include <algorithm>
#include <cmath>

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "chrome/addresstoolbar/AddressToolbarStyle.h"
#include "language/AppLanguage.h"
#include "nembra/WebPageModel.h"

namespace {

using A = TalvoToolbarAction;
using M = AddressToolbarMetrics;

// Asks for the content with default values and no page and keeps only its kind, so a slot's kind
// depends on the action alone and holds for the slot's whole life.
ToolbarSlotKind kindOf(TalvoToolbarAction action) { return toolbarSlotContent(action, {}, {}, {}, nullptr).kind; }

} // namespace

AddressToolbarPageState addressToolbarPageState(const nembra::WebPageModel* page) {
  AddressToolbarPageState state;
  // Without a page the defaults stand: not loading, no history either way, no URL and no page
  // info.
  if (!page) return state;
  state.isLoading = page->isLoading();
  state.loadingProgress = page->estimatedProgress();
  state.canGoBack = page->canGoBack();
  state.canGoForward = page->canGoForward();
  state.hasURL = page->currentURL().has_value();
  state.isReaderModeTransitioning = page->readingModes().isReaderModeTransitioning();
  state.isReaderModeEnabled = page->readingModes().isReaderModeEnabled();
  state.isVerticalReaderModeEnabled = page->readingModes().isVerticalReaderModeEnabled();
  state.isAudioOnlyModeEnabled = page->readingModes().isAudioOnlyModeEnabled();
  state.pageInfo = page->pageInfo();
  return state;
}

// --- Row -------------------------------------------------------------------

AddressToolbarRow::AddressToolbarRow() {
  set_name("toolbar.row");
  set_overflow(Gtk::Overflow::HIDDEN);
}

AddressToolbarRow::~AddressToolbarRow() {
  // GTK wants children detached before their parent is finalized, and slots_ is destroyed only
  // after this body has run.
  for (auto& slot : slots_) slot->unparent();
}

void AddressToolbarRow::setSlots(std::vector<std::unique_ptr<ToolbarActionSlot>> slots, TalvoToolbarActionList list) {
  // The old slots must leave the row before the assignment below destroys them.
  for (auto& slot : slots_) slot->unparent();
  slots_ = std::move(slots);
  // The list has to name the same actions as the slots: measuring sums this list, while allocation
  // walks slots_ and uses the list for the shared widths.
  actions = std::move(list);
  for (auto& slot : slots_) slot->set_parent(*this);
  queue_resize();
}

void AddressToolbarRow::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                      int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  if (orientation == Gtk::Orientation::VERTICAL) {
    minimum = natural = static_cast<int>(M::rowHeight);
    return;
  }
  // Minimum and natural are the same, so the row never agrees to shrink below its fit widths; in a
  // narrower window the scroller scrolls it instead. An address and a time slot ask for 100 + 55 =
  // 155.
  double sum = 0;
  for (const auto action : actions) sum += toolbarFitWidth(action);
  minimum = natural = static_cast<int>(std::ceil(sum));
}

void AddressToolbarRow::size_allocate_vfunc(int width, int height, int) {
  // Inside the scroller the slots are sized for the visible width, not the scrolled one.
  double rowWidth = width;
  // Gtk::ScrolledWindow puts a child that cannot scroll by itself into a viewport, so the cast
  // succeeds there; under another parent the allocated width serves.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_parent())) rowWidth = viewport->get_width();
  laidOutWidth = rowWidth;
  std::vector<int> widths;
  double total = 0;
  for (const auto& slot : slots_) {
    double slotWidth = slot->get_visible() ? toolbarSlotWidth(slot->action(), actions, rowWidth) : 0;
    // The page info text may need more than its fixed 46, so this slot grows to its natural width.
    if (slot->get_visible() && slot->kind() == ToolbarSlotKind::pageInfo) {
      int minimum = 0, natural = 0, ignored = 0;
      slot->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
      slotWidth = std::max(slotWidth, static_cast<double>(natural));
    }
    // Rounding down keeps the sum within the row. At width 197, two spacers between two 48 wide
    // buttons share 101, which is 50.5 each and becomes 50; the total is 196.
    widths.push_back(static_cast<int>(std::floor(slotWidth)));
    total += widths.back();
  }
  // The leftover goes before the first slot, so the row ends flush at its trailing side: 197 - 196
  // starts it at 1. A total wider than the row starts at 0.
  int x = std::max(0, width - static_cast<int>(total));
  // Right to left, the row is mirrored: the first action stands at the right edge.
  const bool mirrored = get_direction() == Gtk::TextDirection::RTL;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    auto& slot = *slots_[i];
    if (!slot.get_visible()) continue;
    int minimum = 0, natural = 0, ignored = 0;
    slot.measure(Gtk::Orientation::HORIZONTAL, height, minimum, natural, ignored, ignored);
    // GTK does not accept an allocation below a widget's minimum, so the planned width is raised
    // to it where needed. Mirrored, a 48 wide slot at x = 1 in a row of 197 lands at 197 - 1 - 48
    // = 148.
    const int slotWidth = std::max(widths[i], minimum);
    slot.size_allocate(Gtk::Allocation(mirrored ? width - x - slotWidth : x, 0, slotWidth, height), -1);
    x += widths[i];
  }
  // Called last, when all visible slots have their new positions, because the listener reads one
  // of them.
  if (allocated) allocated();
}

// --- Toolbar -----------------------------------------------------------------

AddressToolbar::AddressToolbar() : Gtk::Box(Gtk::Orientation::VERTICAL, 0) {
  set_name("toolbar.addressToolbar");
  installAddressToolbarStyle(get_display());
  add_css_class("talvo-address-toolbar");
  progress.set_content_height(static_cast<int>(M::progressHeight));
  progress.set_name("toolbar.loadingLine");
  progress.add_css_class("talvo-toolbar-progress");
  progress.set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    // The line takes the CSS color of its style class, so the stylesheet alone decides it.
    const auto color = progress.get_style_context()->get_color();
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    cr->rectangle(0, 0, fraction * width, height);
    cr->fill();
  });
  progress.set_visible(false);
  append(progress);

  // EXTERNAL lets the row be wider than the window without showing a scrollbar; NEVER makes the
  // scroller as tall as the row needs.
  scroller.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
  scroller.set_child(row_);
  scroller.set_margin_start(static_cast<int>(M::leadingInset));
  scroller.set_margin_end(static_cast<int>(M::trailingInset));
  // Margins are whole pixels, so the inset of 4.5 is split into 4 above and 5 below, which keeps
  // the sum of 9.
  scroller.set_margin_top(static_cast<int>(std::floor(M::verticalInset)));
  scroller.set_margin_bottom(static_cast<int>(std::ceil(M::verticalInset)));
  scroller.set_has_frame(false);
  // A row wider than the window first shows its trailing end.
  scroller.get_hadjustment()->signal_changed().connect([this] {
    // The adjustment's changed signal reports new bounds or page size, not a new value, so
    // scrolling by hand is not undone. With an upper bound of 600 and 400 visible, the row starts
    // at 200.
    auto adjustment = scroller.get_hadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  });
  append(scroller);
  row_.allocated = [this] { reportDownloadAnchor(); };
  languageConnection = AppLanguage::signalChanged().connect([this] { refreshSlots(); });
}

AddressToolbar::~AddressToolbar() = default;

void AddressToolbar::update(nembra::WebPageModel* newPage, const AddressToolbarValues& newValues,
                            AddressToolbarHost newActions) {
  // Connections to the previous page go first, so that its signals no longer refresh a toolbar
  // showing another one. The same page again keeps its connections.
  if (newPage != page) {
    pageConnections.reset();
    page = newPage;
    if (page) {
      // Progress touches only the loading line; the signals below read the whole page state again
      // and update every slot.
      pageConnections.add(page->events().progressChanged.connect([this] { refreshProgress(); }));
      for (auto* signal :
           {&page->events().loadingChanged, &page->events().backForwardChanged, &page->events().currentURLChanged,
            &page->events().pageInfoChanged, &page->events().readingModesChanged})
        pageConnections.add(signal->connect([this] { refreshPage(); }));
    }
  }
  // Both must be stored before the refresh at the end reads them. The member actions is the host
  // that runs commands; the list of toolbar actions is values.actions.
  values = newValues;
  actions = std::move(newActions);
  // hasBuilt covers a first update with an empty list, which would otherwise equal the initial
  // builtActions and count as built.
  if (!hasBuilt || values.actions != builtActions) {
    std::vector<std::unique_ptr<ToolbarActionSlot>> slots;
    for (const auto action : values.actions)
      slots.push_back(std::make_unique<ToolbarActionSlot>(action, kindOf(action)));
    row_.setSlots(std::move(slots), values.actions);
    builtActions = values.actions;
    hasBuilt = true;
    ++builds;
  }
  applyLook();
  // New slots know only their action and kind until this fills in their content.
  refreshPage();
}

// Gives the first slot when an action occurs twice and null when it is absent. The pointer is good
// only until update() rebuilds the slots.
ToolbarActionSlot* AddressToolbar::slot(TalvoToolbarAction action) {
  for (const auto& slot : row_.slots())
    if (slot->action() == action) return slot.get();
  return nullptr;
}

// Uses the width of the last layout pass; before the first one it is 0, so a row with any action
// counts as scrolling.
bool AddressToolbar::scrolls() const { return toolbarActionsOverflow(builtActions, row_.rowWidth()); }

void AddressToolbar::refreshPage() {
  pageState = addressToolbarPageState(page);
  refreshProgress();
  refreshSlots();
}

void AddressToolbar::refreshProgress() {
  const bool loading = page && page->isLoading() && !values.isInternalHomePage;
  progress.set_visible(loading);
  if (!loading) return;
  const double next = addressToolbarProgressFraction(page->estimatedProgress());
  // Values beyond the limits collapse to the same fraction, so going from 0.99 to 1.0 needs no
  // redraw.
  if (next == fraction) return;
  fraction = next;
  progress.queue_draw();
}

void AddressToolbar::refreshSlots() {
  for (const auto& slot : row_.slots())
    slot->update(toolbarSlotContent(slot->action(), values, pageState, actions, page), values, pageState, actions);
}

void AddressToolbar::applyLook() {
  // A private tab is dark in either colour scheme.
  if (values.isPrivate || values.isDarkScheme)
    add_css_class("talvo-toolbar-dark");
  else
    remove_css_class("talvo-toolbar-dark");
  // This class follows the colour scheme alone: a private tab in a light scheme has the dark
  // toolbar class but not this one.
  if (values.isDarkScheme)
    add_css_class("talvo-scheme-dark");
  else
    remove_css_class("talvo-scheme-dark");
}

void AddressToolbar::reportDownloadAnchor() {
  auto* downloads = slot(A::downloads);
  auto* root = get_root();
  if (!downloads || !root || !actions.owner) return;
  double x = 0, y = 0;
  if (!downloads->translate_coordinates(*dynamic_cast<Gtk::Widget*>(root), downloads->get_width() / 2.0, 0, x, y))
    return;
  // An empty anchor equals no number, so the first position is always reported; after that, layout
  // passes that leave the button in place stay silent.
  if (downloadAnchor == x) return;
  downloadAnchor = x;
  // Not from inside the layout pass.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // Reads the members again instead of captured values: by now a later pass may have moved
        // the anchor, or update() may have replaced the owner. track_obj drops the call if the
        // toolbar is gone.
        if (downloadAnchor && actions.owner) actions.owner->downloadAnchorChanged(*downloadAnchor);
      },
      *this));
}
