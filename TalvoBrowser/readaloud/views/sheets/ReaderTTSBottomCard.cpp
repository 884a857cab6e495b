/*
 * Lays out a card at the bottom of its area. The content sits in a column, the column in a
 * scroller, and the scroller in the placement, which calls frame for its rectangle. The width is
 * settled first, because the content's height depends on it.
 */
#include "readaloud/views/sheets/ReaderTTSBottomCard.h"

#include <algorithm>

#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

ReaderTTSRect readerTTSBottomCardFrame(int width, int height, int contentHeight) {
  using M = ReaderTTSBottomCardMetrics;
  const int panelWidth = std::max(0, std::min(width - 2 * M::margin, M::maximumWidth));
  // In an area of 400 x 700, content 300 high gets a panel 364 x 300 at x 18, y 382. Sizes stop at
  // 0 when the margins leave no room.
  const int panelHeight = std::max(0, std::min({height - 2 * M::margin, M::maximumHeight, contentHeight}));
  return {(width - panelWidth) / 2, height - M::margin - panelHeight, panelWidth, panelHeight};
}

ReaderTTSBottomCard::ReaderTTSBottomCard(int bottomInset, ReaderTTSCardBackground background, Gtk::Widget& content)
    : inset(bottomInset) {
  installReaderTTSSheetStyle();
  set_hexpand(true);
  set_vexpand(true);
  column.add_css_class("reader-tts-card-content");
  column.append(content);
  content.set_hexpand(true);
  scroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll.set_overlay_scrolling(false);
  // Its natural height is the content's: the card fits it.
  scroll.set_propagate_natural_height(true);
  scroll.set_child(column);
  scroll.add_css_class("reader-tts-card");
  if (background == ReaderTTSCardBackground::dark) scroll.add_css_class("dark");
  scroll.set_overflow(Gtk::Overflow::HIDDEN);
  append(placement);
}

ReaderTTSRect ReaderTTSBottomCard::frame(int width, int height) const {
  const int panelWidth = readerTTSBottomCardFrame(width, height).width;
  // With no width there is nothing to measure for; the empty rectangle makes the placement hide
  // the scroller.
  if (panelWidth <= 0) return readerTTSBottomCardFrame(width, height);
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  scroll.measure(Gtk::Orientation::VERTICAL, panelWidth, minimum, natural, minimumBaseline, naturalBaseline);
  return readerTTSBottomCardFrame(width, height, natural);
}
