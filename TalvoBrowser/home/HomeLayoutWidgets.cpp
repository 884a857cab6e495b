/*
 * Custom GTK containers whose height depends on their width: a padded, centred column around one
 * child, a grid of equal columns, and a box that caps its child's width. GTK first calls the
 * measure functions and then allocates, so both passes must derive the same inner widths from the
 * same numbers, or the reported height would not match the content. Column and grid ask a callback
 * for their numbers on each pass, which lets the layout follow the current width or settings.
 * Throughout, a child's minimum width wins over the computed one.
 */
#include "home/HomeLayoutWidgets.h"

#include <algorithm>
#include <cmath>

namespace {

int childMinimumWidth(const Gtk::Widget& widget) {
  int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
  widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
  return minimum;
}

// The width should be at least the child's minimum, because GTK warns about measuring below it;
// the callers here raise it first.
int childNaturalHeight(const Gtk::Widget& widget, int width) {
  int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
  widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
  return natural;
}

} // namespace

HomeWidthColumn::HomeWidthColumn(Gtk::Widget& inner, std::function<Frame(double)> frame)
    : Glib::ObjectBase("HomeWidthColumn"), child(inner), frameFor(std::move(frame)) {
  // Horizontally the column requests no more than its minimum, so it relies on expanding to
  // receive the remaining width.
  set_hexpand(true);
  child.set_parent(*this);
}

// GTK wants children unparented before their parent is finalized. The child is held by reference,
// so it must still exist at this point.
HomeWidthColumn::~HomeWidthColumn() { child.unparent(); }

Gtk::SizeRequestMode HomeWidthColumn::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void HomeWidthColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // No width is known during a horizontal measure, so the frame is taken for the width last
    // measured or allocated.
    const Frame frame = frameFor(lastWidth);
    minimum = childMinimumWidth(child) + static_cast<int>(std::ceil(2 * frame.sidePadding));
    natural = minimum;
    return;
  }
  // An unspecified width counts as 0, which leaves the child at its minimum width.
  const double width = forSize < 0 ? 0 : forSize;
  lastWidth = width;
  const Frame frame = frameFor(width);
  // With width 800, side padding 16 and a maximum of 728, the smaller of 768 and 728 is taken. The
  // allocation repeats this formula; change both together.
  const int inner = std::max(childMinimumWidth(child),
                             static_cast<int>(std::min(width - 2 * frame.sidePadding, frame.maxWidth)));
  natural = minimum = childNaturalHeight(child, inner) + static_cast<int>(frame.topPadding + frame.bottomPadding);
}

void HomeWidthColumn::size_allocate_vfunc(int width, int height, int) {
  lastWidth = width;
  const Frame frame = frameFor(width);
  const int inner = std::max(childMinimumWidth(child),
                             static_cast<int>(std::min(width - 2 * frame.sidePadding, frame.maxWidth)));
  const int innerHeight = std::max(0, height - static_cast<int>(frame.topPadding + frame.bottomPadding));
  // The leftover width is split evenly, so 800 with an inner 728 starts at 36. The child gets at
  // least its natural height, even if that reaches below the height given to the column.
  Gtk::Allocation allocation((width - inner) / 2, static_cast<int>(frame.topPadding), inner,
                             std::max(innerHeight, childNaturalHeight(child, inner)));
  child.size_allocate(allocation, -1);
}

HomeTileGrid::HomeTileGrid(std::function<Metrics()> m) : Glib::ObjectBase("HomeTileGrid"), metrics(std::move(m)) {}

HomeTileGrid::~HomeTileGrid() {
  for (auto& cell : cells_) cell->unparent();
}

void HomeTileGrid::setCells(std::vector<std::unique_ptr<Gtk::Widget>> cells) {
  // The old cells must leave the widget tree before the move assignment destroys them.
  for (auto& cell : cells_) cell->unparent();
  cells_ = std::move(cells);
  for (auto& cell : cells_) cell->set_parent(*this);
  queue_resize();
}

Gtk::SizeRequestMode HomeTileGrid::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

double HomeTileGrid::cellWidth(const Metrics& m, int width) const {
  const int columns = std::max(1, m.columns);
  // At least one column avoids a division by zero. Width 360 with 4 columns and spacing 20 gives
  // (360 - 60) / 4 = 75; a width smaller than the gaps gives 0.
  return std::max(0.0, (width - (columns - 1) * m.columnSpacing) / columns);
}

std::vector<int> HomeTileGrid::rowHeights(const Metrics& m, int cell) const {
  const std::size_t columns = static_cast<std::size_t>(std::max(1, m.columns));
  // Rounds up to whole rows: 9 cells in 4 columns make (9 + 3) / 4 = 3 rows, and no cells make
  // none. Each row then takes the height of its tallest cell.
  std::vector<int> heights((cells_.size() + columns - 1) / columns, 0);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const int width = std::max(cell, childMinimumWidth(*cells_[i]));
    heights[i / columns] = std::max(heights[i / columns], childNaturalHeight(*cells_[i], width));
  }
  return heights;
}

void HomeTileGrid::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  const Metrics m = metrics();
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // Only the gaps are requested, 60 for 4 columns spaced by 20, so the cells' minimum widths do
    // not hold the grid open.
    minimum = natural = static_cast<int>(std::ceil((std::max(1, m.columns) - 1) * m.columnSpacing));
    return;
  }
  const auto heights = rowHeights(m, static_cast<int>(cellWidth(m, std::max(0, forSize))));
  int total = 0;
  for (int height : heights) total += height;
  if (!heights.empty()) total += static_cast<int>((heights.size() - 1) * m.rowSpacing);
  minimum = natural = total;
}

void HomeTileGrid::size_allocate_vfunc(int width, int, int) {
  const Metrics m = metrics();
  const double cell = cellWidth(m, width);
  // The cell width is cut to an integer just as in the measure pass, so the row heights agree with
  // the total reported there.
  const auto heights = rowHeights(m, static_cast<int>(cell));
  const std::size_t columns = static_cast<std::size_t>(std::max(1, m.columns));
  const bool rightToLeft = get_direction() == Gtk::TextDirection::RTL;
  double y = 0;
  for (std::size_t row = 0; row < heights.size(); ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const std::size_t index = row * columns + column;
      if (index >= cells_.size()) break;
      auto& child = *cells_[index];
      const int childWidth = std::max(static_cast<int>(cell), childMinimumWidth(child));
      // A child wider than its column stays centred on it: a cell of 75 with a child of 91 shifts
      // by -8 and overlaps both sides equally.
      double x = column * (cell + m.columnSpacing) + (cell - childWidth) / 2;
      // Right to left, the first tile stands at the right.
      if (rightToLeft) x = width - x - childWidth;
      Gtk::Allocation allocation(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), childWidth,
                                 heights[row]);
      child.size_allocate(allocation, -1);
    }
    y += heights[row] + m.rowSpacing;
  }
}

namespace {

// Lays out a box's one child at most `maximumWidth` wide.
class MaxWidthLayout : public Gtk::LayoutManager {
public:
  static Glib::RefPtr<MaxWidthLayout> create(double maximumWidth) {
    // The new object already carries one reference, which the RefPtr takes over without adding
    // another.
    return Glib::make_refptr_for_instance(new MaxWidthLayout(maximumWidth));
  }

protected:
  explicit MaxWidthLayout(double maximum) : Glib::ObjectBase("HomeMaxWidthLayout"), maximumWidth(maximum) {}

  Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
  }

  void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    const Gtk::Widget* child = widget.get_first_child();
    if (!child) return;
    int unusedBaseline = -1, otherBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      int childNatural = 0;
      child->measure(orientation, -1, minimum, childNatural, unusedBaseline, otherBaseline);
      // The natural width is capped, but never below the minimum, since GTK requires natural to be
      // at least minimum.
      natural = std::max(minimum, std::min(childNatural, static_cast<int>(maximumWidth)));
      return;
    }
    // Without a given width the height is measured at the maximum width, the widest the child gets
    // unless its own minimum is larger.
    const int width = innerWidth(*child, forSize < 0 ? static_cast<int>(maximumWidth) : forSize);
    child->measure(orientation, width, minimum, natural, unusedBaseline, otherBaseline);
  }

  void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int) override {
    auto* child = const_cast<Gtk::Widget*>(widget.get_first_child());
    if (!child) return;
    const int inner = innerWidth(*child, width);
    // Spare width is split on both sides, while the full height goes to the child.
    child->size_allocate(Gtk::Allocation((width - inner) / 2, 0, inner, height), -1);
  }

private:
  int innerWidth(const Gtk::Widget& child, int width) const {
    return std::max(childMinimumWidth(child), std::min(width, static_cast<int>(maximumWidth)));
  }

  double maximumWidth;
};

} // namespace

Gtk::Widget& homeMaxWidth(Gtk::Widget& child, double maximumWidth) {
  auto* box = Gtk::make_managed<Gtk::Box>();
  // Replaces the box's own layout, so its orientation and spacing no longer count, and only the
  // first child is laid out. The managed box belongs to the container it is added to.
  box->set_layout_manager(MaxWidthLayout::create(maximumWidth));
  box->append(child);
  return *box;
}
