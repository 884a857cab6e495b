/*
 * Lays out children at stored rectangles inside a widget whose own size comes only from setSize.
 * Placing or moving a child therefore asks for a new allocation, while a changed size asks for a
 * new measurement. The list keeps plain pointers, so a child must be taken out with removeChild
 * before it is destroyed.
 */
#include "reader/textreader/pages/ReaderSpreadClip.h"

#include <algorithm>
#include <cmath>

namespace reader {

ReaderSpreadClip::ReaderSpreadClip() { set_overflow(Gtk::Overflow::HIDDEN); }

ReaderSpreadClip::~ReaderSpreadClip() {
  // GTK expects a custom widget to unparent its children before it is finalized.
  for (auto& placed : children) placed.child->unparent();
}

void ReaderSpreadClip::setSize(int w, int h) {
  if (w == width && h == height) return;
  width = w;
  height = h;
  queue_resize();
}

void ReaderSpreadClip::place(Gtk::Widget& child, ReaderRect frame) {
  auto found = std::ranges::find_if(children, [&](const Placed& p) { return p.child == &child; });
  if (found == children.end()) {
    // New children go last in both GTK's order and the list, which draws them on top; moving one
    // keeps its place.
    child.set_parent(*this);
    children.push_back({&child, frame});
    queue_allocate();
    return;
  }
  if (found->frame == frame) return;
  found->frame = frame;
  queue_allocate();
}

void ReaderSpreadClip::removeChild(Gtk::Widget& child) {
  auto found = std::ranges::find_if(children, [&](const Placed& p) { return p.child == &child; });
  if (found == children.end()) return;
  child.unparent();
  children.erase(found);
}

void ReaderSpreadClip::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
  minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width : height;
  // Minus one tells GTK there is no baseline.
  minimumBaseline = naturalBaseline = -1;
}

void ReaderSpreadClip::size_allocate_vfunc(int, int, int) {
  for (auto& placed : children) {
    if (!placed.child->get_visible()) continue;
    int minimumWidth = 0;
    int minimumHeight = 0;
    int ignored = 0;
    // GTK wants a child measured before it is allocated and warns about sizes under its minimum. A
    // frame 299.6 wide rounds to 300, but a child needing at least 310 gets 310.
    placed.child->measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, ignored, ignored, ignored);
    placed.child->measure(Gtk::Orientation::VERTICAL, -1, minimumHeight, ignored, ignored, ignored);
    const auto& f = placed.frame;
    placed.child->size_allocate(Gtk::Allocation(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                                                std::max(static_cast<int>(std::lround(f.width)), minimumWidth),
                                                std::max(static_cast<int>(std::lround(f.height)), minimumHeight)),
                                -1);
  }
}

} // namespace reader
