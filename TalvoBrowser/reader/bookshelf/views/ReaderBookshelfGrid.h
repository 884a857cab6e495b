#pragma once
// The bookshelf's lazy grid: as tall as all its rows, but it builds cards only
// for the rows in view (and one row either side), recycling them as the page
// scrolls, so a shelf of thousands costs little beyond what shows. The last
// cell is the add tile.
#include <gtkmm.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "reader/bookshelf/ReaderBookshelfMeasures.h"
#include "reader/bookshelf/views/ReaderBookshelfCard.h"
#include "runtime/ScopedConnection.h"

struct ReaderBookshelfGridInputs {
  ReaderLibraryStore& library;
  std::function<void(const ReaderBook&)> openBook;
  std::function<void()> importBook;
};

class ReaderBookshelfGrid : public Gtk::Widget {
public:
  explicit ReaderBookshelfGrid(ReaderBookshelfGridInputs inputs);
  ~ReaderBookshelfGrid() override;

  void setBooks(std::vector<ReaderBook> books);
  // The page's scrolling, and where the grid starts in the scrolled content.
  void followScrolling(Glib::RefPtr<Gtk::Adjustment> vertical, std::function<double()> topInContent);
  void applyTexts();

  const std::vector<ReaderBook>& books() const { return books_; }
  const ReaderBookshelfGridMetrics& metrics() const { return metrics_; }
  // Cards made so far (they are reused, never more than the rows in view need).
  std::size_t madeCardCount() const { return madeCards; }
  // The cards on screen now, by position.
  std::vector<ReaderBookshelfCard*> shownCards() const;
  ReaderBookshelfCard* card(std::size_t position) const;
  ReaderBookshelfAddTile& addTile() { return *addTile_; }
  bool isAddTileShown() const { return addTileShown; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  double titleHeight() const;
  ReaderBookshelfGridMetrics metricsFor(double width) const;
  std::unique_ptr<ReaderBookshelfCard> takeCard();
  // The cells [first, last) that the view shows now (with a row either side).
  std::pair<std::size_t, std::size_t> cellsInView(double height) const;
  // Scrolling re-places the cells only when other ones come into view.
  void scrolled();

  ReaderBookshelfGridInputs inputs;
  std::vector<ReaderBook> books_;
  ReaderBookshelfGridMetrics metrics_;
  std::map<std::size_t, std::unique_ptr<ReaderBookshelfCard>> shown;
  std::vector<std::unique_ptr<ReaderBookshelfCard>> spare;
  std::unique_ptr<ReaderBookshelfAddTile> addTile_;
  bool addTileShown = false;
  std::size_t madeCards = 0;
  std::pair<std::size_t, std::size_t> placedCells{0, 0};
  Glib::RefPtr<Gtk::Adjustment> vertical;
  std::function<double()> topInContent;
  runtime::ConnectionSet connections;
};
