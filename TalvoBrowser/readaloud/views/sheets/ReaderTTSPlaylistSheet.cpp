/*
 * Puts a header, the chapter list and a cancel button in a card and feeds them from one set of
 * inputs. The constructor and update() both end in applyValues(), which derives the current
 * chapter and hands everything to the list. Texts take a separate path, so a language change does
 * not touch the list.
 */
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"

#include <algorithm>

#include "language/AppLanguage.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

ReaderTTSRect readerTTSPlaylistCardFrame(int width, int height) {
  using M = ReaderTTSPlaylistSheetMetrics;
  // At width 800 the card is 720 wide and starts at 40; at 400 it is 364 wide and starts at 18.
  // Tiny areas give zero, not a negative size.
  const int cardWidth = std::max(0, std::min(width - 2 * M::sideMargin, M::maximumWidth));
  const int cardHeight = std::max(0, height - 2 * M::verticalMargin);
  return {(width - cardWidth) / 2, M::verticalMargin, cardWidth, cardHeight};
}

ReaderTTSPlaylistSheet::ReaderTTSPlaylistSheet(ReaderTTSPlaylistSheetInputs given) : inputs(std::move(given)) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.playlistSheet");
  set_hexpand(true);
  set_vexpand(true);
  cardBox.add_css_class("reader-tts-playlist-card");
  cardBox.set_overflow(Gtk::Overflow::HIDDEN);
  header.add_css_class("reader-tts-playlist-header");
  header.set_hexpand(true);
  header.set_justify(Gtk::Justification::CENTER);
  header.set_wrap(true);
  cardBox.append(header);
  chapterList.set_margin_start(ReaderTTSPlaylistSheetMetrics::sideMargin);
  chapterList.set_margin_end(ReaderTTSPlaylistSheetMetrics::sideMargin);
  cardBox.append(chapterList);
  cancel.set_name("reader.tts.playlistCancel");
  // The empty label gives the button its label child, which the capsule setup needs in order to
  // turn on wrapping.
  cancel.set_label("");
  setUpReaderTTSCapsuleButton(cancel, ReaderTTSCapsuleStyle::light);
  cancel.set_margin(ReaderTTSPlaylistSheetMetrics::sideMargin);
  cancel.signal_clicked().connect([this] { closeSheet(); });
  cardBox.append(cancel);
  append(placement);
  addReaderTTSEscapeShortcut(*this, [this] { closeSheet(); });
  applyTexts();
  applyValues();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

ReaderTTSPlaylistSheet::~ReaderTTSPlaylistSheet() = default;

std::int64_t ReaderTTSPlaylistSheet::currentChapterID() const {
  return readerTTSCurrentChapter(inputs.chapters, inputs.currentIndex, inputs.title).chunkIndex;
}

void ReaderTTSPlaylistSheet::update(ReaderTTSPlaylistSheetInputs given) {
  inputs = std::move(given);
  applyValues();
}

void ReaderTTSPlaylistSheet::applyTexts() {
  header.set_text(AppLanguage::localized("reader.tts.playlist"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
}

void ReaderTTSPlaylistSheet::applyValues() {
  // The safe area's bottom inset stays inside the card, under the cancel button.
  cardBox.set_margin_bottom(0);
  cancel.set_margin_bottom(ReaderTTSPlaylistSheetMetrics::sideMargin + std::max(0, inputs.bottomInset));
  chapterList.apply(inputs.chapters, currentChapterID(), [this](std::int64_t chunk) {
    // The choice updates and closes this sheet: the callback runs from a copy.
    if (auto select = inputs.select) select(chunk);
  });
}

void ReaderTTSPlaylistSheet::closeSheet() {
  // Called from a copy, since closing may replace the inputs or destroy the sheet while the
  // function runs.
  if (auto close = inputs.close) close();
}
