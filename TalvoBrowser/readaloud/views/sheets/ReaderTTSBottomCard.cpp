#include "readaloud/views/sheets/ReaderTTSBottomCard.h"

#include <algorithm>

#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

ReaderTTSRect readerTTSBottomCardFrame(int width, int height) {
  using M = ReaderTTSBottomCardMetrics;
  const int panelWidth = std::max(0, std::min(width - 2 * M::margin, M::maximumWidth));
  const int panelHeight = std::max(0, std::min(height - 2 * M::margin, M::maximumHeight));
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
  scroll.set_child(column);
  scroll.add_css_class("reader-tts-card");
  if (background == ReaderTTSCardBackground::dark) scroll.add_css_class("dark");
  scroll.set_overflow(Gtk::Overflow::HIDDEN);
  append(placement);
}
