/*
 * Lays out the bookshelf's cells while keeping card widgets just for the rows near the view.
 * Measuring turns the book count into a height; allocation then works out the cell range, recycles
 * the cards outside it and binds and places those inside. Cards move between the shown map and the
 * spare list but stay children of the grid throughout. Scrolling queues another allocation when
 * the cell range differs from the one placed last.
 */
#include "reader/bookshelf/views/ReaderBookshelfGrid.h"

#include <algorithm>
#include <cmath>

namespace {

using Page = ReaderBookshelfPageMeasures;

// Rows built beyond the visible ones, so a short scroll shows no gap.
constexpr double overscanRows = 1;
// The card title's type: 13 px semibold, in points for Pango.
constexpr double titlePoints = 13 * 0.75;
constexpr int titleWeight = 600;

} // namespace

ReaderBookshelfGrid::ReaderBookshelfGrid(ReaderBookshelfGridInputs in)
    : inputs(std::move(in)), addTile_(std::make_unique<ReaderBookshelfAddTile>(inputs.importBook)) {
  set_name("reader.homeBookshelf.grid");
  addTile_->set_parent(*this);
  addTile_->set_child_visible(false);
}

ReaderBookshelfGrid::~ReaderBookshelfGrid() {
  // The scroll handlers capture this, so they go first. GTK needs children unparented before their
  // parent is finalized, and that includes the hidden spare cards.
  connections.reset();
  for (auto& [position, card] : shown) card->unparent();
  for (auto& card : spare) card->unparent();
  addTile_->unparent();
}

void ReaderBookshelfGrid::setBooks(std::vector<ReaderBook> books) {
  books_ = std::move(books);
  queue_resize();
}

void ReaderBookshelfGrid::followScrolling(Glib::RefPtr<Gtk::Adjustment> adjustment, std::function<double()> top) {
  // Dropping the old handlers first keeps a second call from leaving the previous adjustment
  // connected. With a null adjustment the grid counts as unscrolled.
  connections.reset();
  vertical = std::move(adjustment);
  topInContent = std::move(top);
  if (!vertical) return;
  connections.add(vertical->signal_value_changed().connect([this] { scrolled(); }));
  connections.add(vertical->signal_changed().connect([this] { scrolled(); }));
}

void ReaderBookshelfGrid::applyTexts() {
  for (auto& [position, card] : shown) card->applyTexts();
  addTile_->applyTexts();
}

double ReaderBookshelfGrid::titleHeight() const {
  // Two lines of the card title's type, as the text scale sets it.
  auto layout = const_cast<ReaderBookshelfGrid*>(this)->create_pango_layout("Ag\nAg");
  Pango::FontDescription font = layout->get_context()->get_font_description();
  // Pango sizes count in 1/1024 point: 9.75 * 1024 = 9984.
  font.set_size(static_cast<int>(titlePoints * PANGO_SCALE));
  font.set_weight(static_cast<Pango::Weight>(titleWeight));
  layout->set_font_description(font);
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  return height;
}

ReaderBookshelfGridMetrics ReaderBookshelfGrid::metricsFor(double width) const {
  return ReaderBookshelfGridMetrics::forWidth(width, titleHeight());
}

Gtk::SizeRequestMode ReaderBookshelfGrid::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ReaderBookshelfGrid::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                        int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    minimum = static_cast<int>(Page::minimumColumnWidth);
    natural = static_cast<int>(Page::maximumColumnWidth);
    return;
  }
  // GTK passes -1 when no width is given; the height is then worked out for the narrowest column.
  const double width = for_size > 0 ? for_size : Page::minimumColumnWidth;
  // The extra cell is the add tile, so an empty shelf still asks for the height of one cell.
  minimum = natural = static_cast<int>(std::ceil(metricsFor(width).height(books_.size() + 1)));
}

// A spare card is already a child of the grid and just needs showing. The caller must bind it,
// since a reused card still carries its former book.
std::unique_ptr<ReaderBookshelfCard> ReaderBookshelfGrid::takeCard() {
  if (!spare.empty()) {
    auto card = std::move(spare.back());
    spare.pop_back();
    card->set_child_visible(true);
    return card;
  }
  ++madeCards;
  auto card = std::make_unique<ReaderBookshelfCard>(inputs.library, inputs.openBook);
  card->set_parent(*this);
  return card;
}

// With a stride of 200, three columns, top 450 and a page of 600, the rows run from floor(2.25) -
// 1 = 1 to ceil(5.25) + 1 = 7, so the cells are [3, 21), cut to the number of cells.
std::pair<std::size_t, std::size_t> ReaderBookshelfGrid::cellsInView(double height) const {
  const std::size_t cells = books_.size() + 1;
  // The rows that show: all of them when nothing scrolls the grid.
  double top = 0, bottom = height;
  if (vertical && topInContent) {
    const double offset = topInContent();
    top = vertical->get_value() - offset;
    bottom = top + vertical->get_page_size();
  }
  const double rowStride = metrics_.rowHeight + Page::rowSpacing;
  // Written this way round, the test also catches NaN before the divisions.
  if (!(rowStride > 0)) return {0, 0};
  const double firstRow = std::max(0.0, std::floor(top / rowStride) - overscanRows);
  const double lastRow = std::max(firstRow, std::ceil(bottom / rowStride) + overscanRows);
  return {std::min(cells, static_cast<std::size_t>(firstRow) * metrics_.columns),
          std::min(cells, static_cast<std::size_t>(lastRow) * metrics_.columns)};
}

void ReaderBookshelfGrid::scrolled() {
  // Queued only for a change: the viewport tells its adjustment about every layout.
  if (cellsInView(get_height()) != placedCells) queue_allocate();
}

void ReaderBookshelfGrid::size_allocate_vfunc(int width, int height, int) {
  metrics_ = metricsFor(width);
  const auto [first, last] = cellsInView(height);
  placedCells = {first, last};

  // Cards that left the view (or whose book left the shelf) wait for reuse.
  for (auto it = shown.begin(); it != shown.end();) {
    if (it->first < first || it->first >= std::min(last, books_.size())) {
      it->second->set_child_visible(false);
      // Freed before the placing loop, so the same pass can reuse these cards instead of making
      // new ones.
      spare.push_back(std::move(it->second));
      it = shown.erase(it);
    } else {
      ++it;
    }
  }
  auto place = [&](Gtk::Widget& cell, std::size_t index) {
    cell.size_allocate(Gtk::Allocation(static_cast<int>(std::round(metrics_.cellX(index))),
                                       static_cast<int>(std::round(metrics_.cellY(index))),
                                       static_cast<int>(std::floor(metrics_.columnWidth)),
                                       static_cast<int>(std::floor(metrics_.rowHeight))),
                       -1);
  };
  for (std::size_t index = first; index < std::min(last, books_.size()); ++index) {
    auto& slot = shown[index];
    if (!slot) slot = takeCard();
    // A card that already shows this book at this position is not bound again; after a short
    // scroll most of the work is placing.
    if (slot->position() != index || slot->book() != books_[index] || slot->get_name().empty()) slot->bind(books_[index], index);
    slot->setCoverSize(metrics_.columnWidth, metrics_.coverHeight);
    place(*slot, index);
  }
  // The add tile's index is the book count: with 7 books it is cell 7, shown for a range such as
  // [3, 8).
  addTileShown = books_.size() >= first && books_.size() < last;
  addTile_->set_child_visible(addTileShown);
  if (addTileShown) {
    addTile_->setFaceSize(metrics_.columnWidth, metrics_.coverHeight);
    place(*addTile_, books_.size());
  }
}

std::vector<ReaderBookshelfCard*> ReaderBookshelfGrid::shownCards() const {
  std::vector<ReaderBookshelfCard*> cards;
  for (const auto& [position, card] : shown) cards.push_back(card.get());
  return cards;
}

// Null for a position without a card. The grid keeps ownership, and a later allocation may give
// the card another book.
ReaderBookshelfCard* ReaderBookshelfGrid::card(std::size_t position) const {
  const auto it = shown.find(position);
  return it == shown.end() ? nullptr : it->second.get();
}
