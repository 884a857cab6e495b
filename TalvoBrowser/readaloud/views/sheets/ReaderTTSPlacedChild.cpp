#include "readaloud/views/sheets/ReaderTTSPlacedChild.h"

#include <algorithm>

ReaderTTSPlacedChild::ReaderTTSPlacedChild(Gtk::Widget& child, Placement placement)
    : child(child), placement(std::move(placement)) {
  child.set_parent(*this);
  set_hexpand(true);
  set_vexpand(true);
}

ReaderTTSPlacedChild::~ReaderTTSPlacedChild() { child.unparent(); }

Gtk::SizeRequestMode ReaderTTSPlacedChild::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void ReaderTTSPlacedChild::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                         int& natural_baseline) const {
  // The placement decides the child's size; the area itself asks for nothing.
  minimum = 0;
  natural = 0;
  minimum_baseline = -1;
  natural_baseline = -1;
}

void ReaderTTSPlacedChild::size_allocate_vfunc(int width, int height, int) {
  placed = placement(width, height);
  const bool fits = placed.width > 0 && placed.height > 0;
  child.set_child_visible(fits);
  if (!fits) return;
  // The child never gets less than it needs to draw itself; the scrolling
  // content inside the cards makes their minimum small.
  int minWidth = 0, natural = 0, minBaseline = 0, naturalBaseline = 0;
  child.measure(Gtk::Orientation::HORIZONTAL, -1, minWidth, natural, minBaseline, naturalBaseline);
  const int childWidth = std::max(placed.width, minWidth);
  int minHeight = 0;
  child.measure(Gtk::Orientation::VERTICAL, childWidth, minHeight, natural, minBaseline, naturalBaseline);
  Gtk::Allocation allocation(placed.x, placed.y, childWidth, std::max(placed.height, minHeight));
  child.size_allocate(allocation, -1);
}
