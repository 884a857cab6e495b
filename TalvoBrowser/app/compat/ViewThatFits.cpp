/*
 * Chooses between two child widgets by comparing the preferred one's natural width with the width
 * at hand. Measuring and allocation both ask fits(), so the height reported for a width belongs to
 * the child shown at that width. The widget keeps plain references, so both children must outlive
 * it.
 */
#include "app/compat/ViewThatFits.h"

ViewThatFits::ViewThatFits(Gtk::Widget& preferredChild, Gtk::Widget& fallbackChild)
    : Glib::ObjectBase("TalvoViewThatFits"), preferred(preferredChild), fallback(fallbackChild) {
  preferred.set_parent(*this);
  fallback.set_parent(*this);
}

ViewThatFits::~ViewThatFits() {
  // GTK wants a widget's children unparented before the widget itself is gone.
  preferred.unparent();
  fallback.unparent();
}

Gtk::SizeRequestMode ViewThatFits::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

bool ViewThatFits::fits(int width) const {
  int minimum = 0, natural = 0, ignored = 0;
  preferred.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  return natural <= width;
}

void ViewThatFits::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                 int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  int ignored = 0;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    int preferredMin = 0, preferredNat = 0, fallbackMin = 0, fallbackNat = 0;
    preferred.measure(orientation, for_size, preferredMin, preferredNat, ignored, ignored);
    fallback.measure(orientation, for_size, fallbackMin, fallbackNat, ignored, ignored);
    // The fallback's minimum lets a parent go narrower than the preferred child needs; the larger
    // natural width still asks for room enough for it.
    minimum = fallbackMin;
    natural = std::max(preferredNat, fallbackNat);
    return;
  }
  // A negative for_size means no width is known yet, and the preferred child then answers.
  const Gtk::Widget& shown = (for_size < 0 || fits(for_size)) ? preferred : fallback;
  shown.measure(orientation, for_size, minimum, natural, ignored, ignored);
}

void ViewThatFits::size_allocate_vfunc(int width, int height, int baseline) {
  preferredShown = fits(width);
  preferred.set_child_visible(preferredShown);
  fallback.set_child_visible(!preferredShown);
  Gtk::Allocation allocation(0, 0, width, height);
  (preferredShown ? preferred : fallback).size_allocate(allocation, baseline);
}
