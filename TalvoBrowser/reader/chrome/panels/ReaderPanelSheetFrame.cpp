/*
 * Lays out one sheet and an optional tap area as direct children of a custom widget. Each
 * allocation runs the placement rule and stores its answer, which hit testing then reads, so input
 * follows the last layout.
 */
#include "reader/chrome/panels/ReaderPanelSheetFrame.h"

#include <algorithm>
#include <cmath>

namespace reader {

Gdk::Rectangle centredSheetRect(int width, double maximumWidth, double y, double height) {
  // A width of 1000 with a maximum of 700 puts the sheet at x 150.
  const double sheetWidth = std::min<double>(width, maximumWidth);
  return Gdk::Rectangle(static_cast<int>(std::lround((width - sheetWidth) / 2)), static_cast<int>(std::lround(y)),
                        static_cast<int>(std::lround(sheetWidth)), static_cast<int>(std::lround(std::max(height, 0.0))));
}

ReaderPanelSheetFrame::ReaderPanelSheetFrame(Gtk::Widget& sheet, Placement placement, std::function<void()> tapAction)
    : sheetWidget(&sheet), rule(std::move(placement)) {
  set_hexpand(true);
  set_vexpand(true);
  tapBox.set_name("reader.panelSheet.tapArea");
  // Parented before the sheet, so the sheet is drawn over it and picked first where they overlap.
  tapBox.set_parent(*this);
  sheet.set_parent(*this);
  if (tapAction) {
    auto tap = Gtk::GestureClick::create();
    tap->signal_pressed().connect([action = std::move(tapAction)](int presses, double, double) {
      // The second press of a double click reports 2 and doesn't run the action again.
      if (presses == 1) action();
    });
    tapBox.add_controller(tap);
  }
}

// Children attached with set_parent must be detached by hand before the widget is gone.
ReaderPanelSheetFrame::~ReaderPanelSheetFrame() {
  sheetWidget->unparent();
  tapBox.unparent();
}

Gtk::SizeRequestMode ReaderPanelSheetFrame::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ReaderPanelSheetFrame::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                          int& natural_baseline) const {
  // As large as the chrome offers; the placement rule shrinks the sheet.
  minimum = natural = 0;
  // -1 tells GTK there is no baseline.
  minimum_baseline = natural_baseline = -1;
}

void ReaderPanelSheetFrame::size_allocate_vfunc(int width, int height, int) {
  placed = rule(width, height);
  int ignored = 0, minimumWidth = 0, minimumHeight = 0;
  sheetWidget->measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, ignored, ignored, ignored);
  // The height needed depends on the width, so it is measured at the width the sheet will get, but
  // never below its minimum width.
  sheetWidget->measure(Gtk::Orientation::VERTICAL, std::max(placed.sheet.get_width(), minimumWidth), minimumHeight,
                       ignored, ignored, ignored);
  // A sheet squeezed below what it needs is not drawn rather than overflowing.
  const bool fits = placed.sheet.get_width() >= minimumWidth && placed.sheet.get_height() >= minimumHeight &&
                    placed.sheet.get_height() > 0;
  sheetWidget->set_child_visible(fits);
  // GTK expects no allocation below a widget's minimum, so a sheet that doesn't fit gets none.
  if (fits) sheetWidget->size_allocate(placed.sheet, -1);
  const auto tap = placed.tapArea.value_or(Gdk::Rectangle(0, 0, 0, 0));
  tapBox.set_child_visible(placed.tapArea.has_value());
  tapBox.size_allocate(tap, -1);
}

// Right and bottom edges are exclusive: a rectangle at x 0 and 100 wide takes 99.5 but not 100.
// Points outside both rectangles fall through to what lies underneath.
bool ReaderPanelSheetFrame::contains_vfunc(double x, double y) const {
  const auto inside = [&](const Gdk::Rectangle& r) {
    return x >= r.get_x() && y >= r.get_y() && x < r.get_x() + r.get_width() && y < r.get_y() + r.get_height();
  };
  return inside(placed.sheet) || (placed.tapArea && inside(*placed.tapArea));
}

} // namespace reader
