#pragma once
// Two layout widgets of the home page whose arithmetic follows the width the
// page is given: a centred column of limited width with padding, and a grid
// of equal flexible columns.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

// One child, centred in the full width at min(width − 2 × side, maxWidth).
class HomeWidthColumn : public Gtk::Widget {
public:
  struct Frame {
    double maxWidth = 0;
    double sidePadding = 0;
    double topPadding = 0;
    double bottomPadding = 0;
  };
  HomeWidthColumn(Gtk::Widget& child, std::function<Frame(double width)> frameFor);
  ~HomeWidthColumn() override;

  // The width the column is being measured or placed at; the child's own
  // layout reads it, since the child is measured and placed only from here.
  double givenWidth() const { return lastWidth; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  Gtk::Widget& child;
  std::function<Frame(double)> frameFor;
  mutable double lastWidth = 0;
};

// Cells in rows of `columns` equal columns; each row as high as its highest cell.
class HomeTileGrid : public Gtk::Widget {
public:
  struct Metrics {
    int columns = 4;
    double columnSpacing = 0;
    double rowSpacing = 0;
    bool operator==(const Metrics&) const = default;
  };
  // metrics is read at every measure and allocation.
  explicit HomeTileGrid(std::function<Metrics()> metrics);
  ~HomeTileGrid() override;

  void setCells(std::vector<std::unique_ptr<Gtk::Widget>> cells);
  const std::vector<std::unique_ptr<Gtk::Widget>>& cells() const { return cells_; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  double cellWidth(const Metrics& metrics, int width) const;
  std::vector<int> rowHeights(const Metrics& metrics, int cellWidth) const;

  std::function<Metrics()> metrics;
  std::vector<std::unique_ptr<Gtk::Widget>> cells_;
};

// A box holding `child` at most `maximumWidth` wide, centred in what it is
// given. The box is managed: it goes with whatever holds it.
Gtk::Widget& homeMaxWidth(Gtk::Widget& child, double maximumWidth);
