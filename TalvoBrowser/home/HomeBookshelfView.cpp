/*
 * Builds the home page's bookshelf card and replaces its row of tiles whenever the books, the
 * language, the text scale or the width class changes. rebuild() does that work from the store's
 * list and the width that placed() last recorded. That width arrives during layout through an
 * invisible probe child, so a change found there is queued as an idle task rather than made on the
 * spot. Tiles are managed widgets owned by the row, and the pointers kept beside it are valid only
 * until the next rebuild.
 */
#include "home/HomeBookshelfView.h"

#include <sigc++/adaptors/track_obj.h>

#include <cmath>

#include "app/compat/TextSize.h"
#include "app/style/Accessibility.h"
#include "home/HomeLayoutWidgets.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/bookshelf/views/ReaderBookshelfStyle.h"

namespace {

using Tile = ReaderHomeBookTileMeasures;

constexpr int tileSpacing = 7;
constexpr int rowSpacing = 14;
constexpr int rowTopSpace = 18;
constexpr int emptyTopSpace = 10;
constexpr int headerSpacing = 12;
constexpr int headerMinimumHeight = 28;
constexpr int cardTopSpace = 16;

// Gives book titles and the add text the same box, so the tiles of a row line up whatever their
// text. Wrapping and ellipsizing are both needed: GTK applies the line limit only to a label that
// has both.
void setupLabel(Gtk::Label& label, const Tile& measures) {
  label.add_css_class("home-bookshelf-label");
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_lines(measures.labelLineLimit);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_justify(Gtk::Justification::CENTER);
  // Keeps the natural width tiny, so a long title cannot widen its tile; the size request below
  // sets the real width.
  label.set_max_width_chars(1);
  label.set_xalign(0.5);
  // Text sits at the top of the minimum height, so a one-line title starts level with a two-line
  // one.
  label.set_yalign(0);
  label.set_size_request(static_cast<int>(measures.labelWidth), static_cast<int>(measures.labelMinimumHeight));
  label.set_halign(Gtk::Align::CENTER);
  label.set_valign(Gtk::Align::START);
}

} // namespace

// A box lays out through its layout manager, never its own allocation
// handler: this empty last child hears each placement of the card instead.
class HomeBookshelfView::LayoutProbe : public Gtk::Widget {
public:
  explicit LayoutProbe(std::function<void(int)> allocated) : allocated(std::move(allocated)) {
    // Neither the pointer nor the keyboard focus can land on the probe.
    set_can_target(false);
    set_can_focus(false);
  }

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override {
    // Asks for no room, so the probe leaves the card's size alone; -1 means it has no baseline.
    minimum = natural = 0;
    minimum_baseline = natural_baseline = -1;
  }
  void size_allocate_vfunc(int width, int, int) override { allocated(width); }

private:
  std::function<void(int)> allocated;
};

// Fills the tile from the book as it is now. Later changes to the book reach the row through a
// rebuild, which makes new tiles.
ReaderBookTile::ReaderBookTile(ReaderLibraryStore& library, const ReaderBook& book, std::size_t coverIndex,
                               const Tile& measures, std::function<void()> open)
    : cover_(book.title, readerBookCoverIndex(book.id), false), actions_(*this, library, book) {
  set_name(identifierPrefix + book.id.uuidString());
  add_css_class("home-bookshelf-tile");
  set_has_frame(false);
  column.set_spacing(tileSpacing);
  cover_.set_size_request(static_cast<int>(measures.coverWidth), static_cast<int>(measures.coverHeight));
  cover_.set_halign(Gtk::Align::CENTER);
  // Only an EPUB is given an image file from the library; other formats keep the cover made from
  // the title and the index.
  if (book.format == ReaderBookFormat::epub) cover_.setImageFile(library.coverImageURL(book));
  column.append(cover_);
  setupLabel(label, measures);
  label.set_text(book.title);
  column.append(homeMaxWidth(label, measures.labelWidth));
  set_child(column);
  setAccessibleLabel(*this, book.title);
  setAccessibleDescription(*this, AppLanguage::localized("reader.openBookHint"));
  palvik::setTooltip(*this, book.title);
  // The check matters because calling an empty std::function throws.
  signal_clicked().connect([open = std::move(open)] {
    if (open) open();
  });
}

AddReaderBookTile::AddReaderBookTile(const Tile& measures, std::function<void()> action) {
  set_name(identifier);
  add_css_class("home-bookshelf-add");
  set_has_frame(false);
  column.set_spacing(tileSpacing);
  face.add_css_class("home-bookshelf-add-face");
  face.set_size_request(static_cast<int>(measures.coverWidth), static_cast<int>(measures.coverHeight));
  face.set_halign(Gtk::Align::CENTER);
  plus.set_text("+");
  plus.set_markup("<span font_weight=\"light\" size=\"25.5pt\">+</span>");
  face.set_orientation(Gtk::Orientation::VERTICAL);
  face.set_center_widget(plus);
  column.append(face);
  setupLabel(label, measures);
  const auto text = AppLanguage::localized("home.addBook");
  label.set_text(text);
  column.append(homeMaxWidth(label, measures.labelWidth));
  set_child(column);
  setAccessibleLabel(*this, text);
  palvik::setTooltip(*this, text);
  signal_clicked().connect([action = std::move(action)] {
    if (action) action();
  });
}

// Sets up the fixed parts once: header, scrolling row, empty text and, last, the probe. Only the
// row's children are replaced later.
HomeBookshelfView::HomeBookshelfView(ReaderLibraryStore& library, HomeBookshelfCardInputs in)
    : Gtk::Box(Gtk::Orientation::VERTICAL), library(library), inputs(std::move(in)),
      probe(std::make_unique<LayoutProbe>([this](int width) { placed(width); })) {
  installReaderBookshelfStyle(Gdk::Display::get_default());
  set_name(identifier);
  add_css_class("home-bookshelf");
  set_margin_top(cardTopSpace);

  header.set_spacing(headerSpacing);
  // -1 leaves the width free; the minimum height holds even while the Show all button is hidden.
  header.set_size_request(-1, headerMinimumHeight);
  header.set_margin_start(2);
  header.set_margin_end(2);
  title.add_css_class("home-bookshelf-title");
  title.set_xalign(0);
  title.set_ellipsize(Pango::EllipsizeMode::END);
  header.append(title);
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  // Takes the spare width, which pushes Show all to the far end.
  spacer->set_hexpand(true);
  header.append(*spacer);
  showAll.set_name("home.bookshelf.showAll");
  showAll.add_css_class("home-bookshelf-show-all");
  showAll.set_has_frame(false);
  showAll.set_valign(Gtk::Align::CENTER);
  showAll.signal_clicked().connect([this] {
    if (inputs.showAll) inputs.showAll();
  });
  header.append(showAll);
  append(header);

  // The row scrolls sideways only. With vertical scrolling off and the natural height passed on,
  // the card grows to fit its tiles.
  rowScroller.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
  rowScroller.set_margin_top(rowTopSpace);
  rowScroller.set_propagate_natural_height(true);
  row.set_spacing(rowSpacing);
  row.set_valign(Gtk::Align::START);
  row.set_margin_start(2);
  row.set_margin_end(2);
  row.set_margin_top(4);
  row.set_margin_bottom(4);
  rowScroller.set_child(row);
  append(rowScroller);

  empty.set_name("home.bookshelf.empty");
  empty.add_css_class("home-bookshelf-empty");
  empty.set_margin_top(emptyTopSpace);
  empty.set_wrap(true);
  append(empty);
  append(*probe);

  // The store publishes from inside the book actions' own calls: follow once they return.
  connections.add(library.booksChanged.connect([this] {
    // Rebuilding at once would destroy the tile whose own action is still running. track_obj drops
    // the queued call if the card goes first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }));
  // Tiles take their localized texts when they are built, so the row is rebuilt along with the
  // fixed texts.
  connections.add(AppLanguage::signalChanged().connect([this] {
    applyTexts();
    rebuild();
  }));
  // A change of the text scale can alter the tile measures; there are no settings to follow
  // without a display.
  if (auto settings = Gtk::Settings::get_default())
    connections.add(settings->property_gtk_xft_dpi().signal_changed().connect([this] { rebuild(); }));
  applyTexts();
  // No layout has happened yet, so this first row is built for a page width of 0; placed() queues
  // another once a wide page is known.
  rebuild();
}

// The box has the probe as a child, but the unique_ptr owns it, so it is taken out before the
// members are destroyed.
HomeBookshelfView::~HomeBookshelfView() { remove(*probe); }

double HomeBookshelfView::availableWidth() const { return pageWidth; }

void HomeBookshelfView::applyTexts() {
  title.set_text(AppLanguage::localized("home.bookshelf"));
  showAll.set_label(AppLanguage::localized("home.showAll"));
  empty.set_text(AppLanguage::localized("home.empty"));
}

void HomeBookshelfView::rebuild() {
  // Cleared first, so a later width change can queue a rebuild again.
  rebuildPending = false;
  builtWide = Tile::isWide(availableWidth());
  builtForAccessibility = isAccessibilitySize(currentDynamicTypeSize());
  const auto measures = Tile::forLayout(builtWide, builtForAccessibility);
  while (auto* child = row.get_first_child()) row.remove(*child);
  // Removing the managed tiles ended them, so the old pointers must go too.
  tiles_.clear();
  const auto& books = library.books();
  // With five books, a wide page shows all five and a narrow one the first three.
  const std::size_t count = std::min(books.size(), Tile::bookCount(availableWidth()));
  for (std::size_t index = 0; index < count; ++index) {
    // A copy, because the click handler outlives this loop and the store's list may change
    // meanwhile.
    const ReaderBook book = books[index];
    auto* tile = Gtk::make_managed<ReaderBookTile>(library, book, index, measures, [this, book] {
      if (inputs.openBook) inputs.openBook(book);
    });
    row.append(*tile);
    tiles_.push_back(tile);
  }
  addTile_ = Gtk::make_managed<AddReaderBookTile>(measures, [this] {
    if (inputs.importBook) inputs.importBook();
  });
  row.append(*addTile_);
  showAll.set_visible(!books.empty());
  empty.set_visible(books.empty());
}

// Runs inside the card's layout, so it records the width and leaves the children alone. For
// example, a row built at 690 and placed at 710 queues one rebuild.
void HomeBookshelfView::placed(int width) {
  // Read while placed: measuring may ask the page at other widths.
  pageWidth = inputs.availableWidth ? inputs.availableWidth() : static_cast<double>(width);
  // Crossing 700 px of page width changes the row: built again before the next frame.
  const bool wide = Tile::isWide(pageWidth);
  // The flag keeps repeated layouts from queuing more than one rebuild. The queued one reads the
  // latest pageWidth, so a width that moves again in between is still respected.
  if (wide != builtWide && !rebuildPending) {
    rebuildPending = true;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuild(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }
}
