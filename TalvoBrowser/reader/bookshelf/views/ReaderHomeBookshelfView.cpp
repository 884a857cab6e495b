/*
 * Assembles the bookshelf page: a scroller holding a column widget, which stacks the heading over
 * the grid and centres both. The grid gets the scroller's vertical adjustment and its own offset
 * inside the column, from which it works out the rows in view. Changes to the store's list reach
 * the grid through an idle callback, and language changes rewrite the texts in place. The column
 * borrows the heading and the grid from the view, which sets the order of teardown.
 */
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"

#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/bookshelf/views/ReaderBookshelfStyle.h"

namespace {

using Page = ReaderBookshelfPageMeasures;

constexpr int backIconSize = 25;
constexpr int backSize = 36;

} // namespace

// The heading over the grid, both in a column at most 1180 wide, centred.
class ReaderHomeBookshelfView::Column : public Gtk::Widget {
public:
  // Both children are members of the view, held by reference: the column parents them here and
  // unparents them in its destructor, so it must be destroyed before they are.
  Column(Gtk::Widget& heading, ReaderBookshelfGrid& grid) : heading(heading), grid(grid) {
    heading.set_parent(*this);
    grid.set_parent(*this);
  }
  ~Column() override {
    heading.unparent();
    grid.unparent();
  }
  // Used for the layout and for the offset given to the grid's scrolling; if the two differed, the
  // grid would build cards for the wrong rows.
  static double gridTop() { return Page::headingTopPadding + Page::headingHeight + Page::gridTopPadding; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override {
    minimum_baseline = natural_baseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      minimum = static_cast<int>(Page::minimumColumnWidth + 2 * Page::narrowSidePadding);
      natural = static_cast<int>(Page::contentMaxWidth);
      return;
    }
    const double width = for_size > 0 ? for_size : Page::contentMaxWidth;
    int gridMinimum = 0, gridNatural = 0, ignored = 0;
    // Asks for the height at the width that size_allocate_vfunc() will give; another width could
    // mean other columns and a wrong height.
    grid.measure(Gtk::Orientation::VERTICAL, static_cast<int>(gridWidth(width)), gridMinimum, gridNatural, ignored,
                 ignored);
    minimum = natural = static_cast<int>(gridTop() + gridNatural + Page::gridBottomPadding);
  }
  void size_allocate_vfunc(int width, int height, int) override {
    const double leading = Page::contentLeading(width) + Page::sidePadding(width);
    const double inner = gridWidth(width);
    heading.size_allocate(Gtk::Allocation(static_cast<int>(leading), static_cast<int>(Page::headingTopPadding),
                                          static_cast<int>(inner), static_cast<int>(Page::headingHeight)),
                          -1);
    // An allocation too short for the paddings gives the grid zero height, not a negative one.
    const double gridHeight = std::max(0.0, height - gridTop() - Page::gridBottomPadding);
    grid.size_allocate(Gtk::Allocation(static_cast<int>(leading), static_cast<int>(gridTop()), static_cast<int>(inner),
                                       static_cast<int>(gridHeight)),
                       -1);
  }

private:
  static double gridWidth(double width) {
    return std::max(Page::minimumColumnWidth, Page::contentWidth(width) - 2 * Page::sidePadding(width));
  }
  Gtk::Widget& heading;
  ReaderBookshelfGrid& grid;
};

// The callbacks are read from the member, since the parameter has been moved from; this works
// because inputs is declared before grid_.
ReaderHomeBookshelfView::ReaderHomeBookshelfView(ReaderLibraryStore& library, ReaderHomeBookshelfInputs in)
    : Gtk::Box(Gtk::Orientation::VERTICAL), library(library), inputs(std::move(in)),
      grid_(ReaderBookshelfGridInputs{library, inputs.openBook, inputs.importBook}) {
  installReaderBookshelfStyle(Gdk::Display::get_default());
  set_name(identifier);
  add_css_class("reader-bookshelf");
  set_hexpand(true);
  set_vexpand(true);

  title.add_css_class("reader-bookshelf-heading");
  title.set_ellipsize(Pango::EllipsizeMode::END);
  title.set_halign(Gtk::Align::CENTER);
  title.set_valign(Gtk::Align::CENTER);
  heading.set_child(title);
  back.set_name(backIdentifier);
  back.add_css_class("reader-bookshelf-back");
  back.set_has_frame(false);
  back.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::back, backIconSize));
  back.set_size_request(backSize, backSize);
  back.set_halign(Gtk::Align::START);
  back.set_valign(Gtk::Align::CENTER);
  back.signal_clicked().connect([this] {
    if (inputs.onBack) inputs.onBack();
  });
  heading.add_overlay(back);

  column = std::make_unique<Column>(heading, grid_);
  scroller_.set_name("reader.homeBookshelf.scroller");
  // Without horizontal scrolling the column takes the window's width, and the grid fits its
  // columns to that.
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller_.set_overlay_scrolling(true);
  scroller_.set_hexpand(true);
  scroller_.set_vexpand(true);
  scroller_.set_child(*column);
  append(scroller_);
  grid_.followScrolling(scroller_.get_vadjustment(), [] { return Column::gridTop(); });
  grid_.setBooks(library.books());

  // The store publishes from inside the book actions' own calls: follow once they return.
  connections.add(library.booksChanged.connect([this] {
    // track_obj ties the callback to the view, so one still waiting when the view is destroyed
    // does nothing.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { booksChanged(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }));
  connections.add(AppLanguage::signalChanged().connect([this] { applyTexts(); }));
  applyTexts();
}

ReaderHomeBookshelfView::~ReaderHomeBookshelfView() {
  // Signals stop first. The column then leaves the scroller and is destroyed while the heading and
  // grid it unparents are still alive.
  connections.reset();
  scroller_.unset_child();
  column.reset();
}

void ReaderHomeBookshelfView::booksChanged() { grid_.setBooks(library.books()); }

void ReaderHomeBookshelfView::applyTexts() {
  title.set_text(AppLanguage::localized("home.bookshelf"));
  const auto backText = AppLanguage::localized("reader.back");
  setAccessibleLabel(back, backText);
  palvik::setTooltip(back, backText);
  grid_.applyTexts();
}
