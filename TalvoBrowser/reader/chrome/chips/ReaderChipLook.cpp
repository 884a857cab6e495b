/*
 * Gives the chips their shared style and the capsule that bounds their width. The style sheet adds
 * the horizontal padding outside what the capsule measures, so the capsule adds it before applying
 * readerChipWidth and takes it off again afterwards. The capsule only parents its child; whoever
 * calls setChild() keeps that widget alive.
 */
#include "reader/chrome/chips/ReaderChipLook.h"

#include "palvik/PalvikStyle.h"

#include <fmt/format.h>

#include <algorithm>

namespace reader {

int readerChipWidth(int contentWidth, int minimumWidth, std::optional<int> maximumWidth) {
  if (!maximumWidth) return std::max(contentWidth, minimumWidth);
  // With bounds 98 and 112, a width of 80 becomes 98, 105 stays and 130 becomes 112. The inner max
  // lets the minimum win over a smaller maximum, as std::clamp is undefined for reversed bounds.
  return std::clamp(contentWidth, minimumWidth, std::max(minimumWidth, *maximumWidth));
}

// Doubled braces are literal CSS braces; the single pairs take the arguments strictly in order, so
// both must change together.
void installReaderChipStyle() {
  using Look = ReaderChipLook;
  // The buttons are plain: the capsule inside draws the chip.
  palvik::installDisplayStyle("talvo-reader-chips", Gdk::Display::get_default(),
                              fmt::format(R"css(
button.reader-chip-button {{ background: none; background-image: none; border: none; box-shadow: none;
  padding: 0; margin: 0; min-height: 0; min-width: 0; outline: none; }}
button.reader-chip-button:focus-visible .reader-chip {{ box-shadow: inset 0 0 0 2px rgba(255,255,255,0.6); }}
.reader-chip {{ background-color: rgba({},{},{},{}); border-radius: 9999px; padding: 0 {}px;
  min-height: {}px; box-shadow: inset 0 0 0 {}px rgba(255,255,255,{}); color: rgba(255,255,255,{}); }}
.reader-chip label {{ font-size: {}px; font-weight: bold; color: rgba(255,255,255,{}); }}
)css",
                                          Look::backgroundRed, Look::backgroundGreen, Look::backgroundBlue,
                                          Look::backgroundOpacity, Look::horizontalPadding, Look::minimumHeight,
                                          Look::outlineWidth, Look::outlineOpacity, Look::foregroundOpacity,
                                          Look::fontSize, Look::foregroundOpacity));
}

ReaderChipCapsule::ReaderChipCapsule(int minimumWidth, std::optional<int> maximumWidth)
    : minimum(minimumWidth), maximum(maximumWidth) {
  add_css_class("reader-chip");
  set_halign(Gtk::Align::CENTER);
  set_overflow(Gtk::Overflow::HIDDEN);
}

// GTK expects a widget to have no children left when it is finalized.
ReaderChipCapsule::~ReaderChipCapsule() {
  while (auto* child = get_first_child()) child->unparent();
}

void ReaderChipCapsule::setChild(Gtk::Widget& content) {
  while (auto* child = get_first_child()) child->unparent();
  content.set_parent(*this);
}

Gtk::SizeRequestMode ReaderChipCapsule::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ReaderChipCapsule::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimumSize, int& naturalSize,
                                      int& minimumBaseline, int& naturalBaseline) const {
  minimumSize = naturalSize = 0;
  minimumBaseline = naturalBaseline = -1;
  const auto* child = get_first_child();
  if (!child) return;
  child->measure(orientation, forSize, minimumSize, naturalSize, minimumBaseline, naturalBaseline);
  if (orientation != Gtk::Orientation::HORIZONTAL) return;
  // The chip's bounds include its padding, which GTK adds around what is measured here. An
  // ellipsizing label asks for little; the chip keeps its own bounds.
  constexpr int padding = 2 * ReaderChipLook::horizontalPadding;
  // With bounds 98 and 112, content 120 wide counts as 136, is cut to 112 and reported as 96.
  naturalSize = readerChipWidth(naturalSize + padding, minimum, maximum) - padding;
  // The minimum is raised to the chip's lower bound, 82 in that case, then capped because GTK
  // requires it not to exceed the natural size.
  minimumSize = std::min(std::max(minimumSize, minimum - padding), naturalSize);
}

void ReaderChipCapsule::size_allocate_vfunc(int width, int height, int baseline) {
  // GTK has already taken the padding off, so the child fills the area from the origin.
  if (auto* child = get_first_child()) child->size_allocate(Gdk::Rectangle(0, 0, width, height), baseline);
}

} // namespace reader
