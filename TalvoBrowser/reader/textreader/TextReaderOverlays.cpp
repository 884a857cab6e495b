/*
 * Each setter returns on an unchanged value, otherwise writes its field before emitting changed,
 * so a listener reads the new state and can set the same value again without starting an endless
 * loop.
 */
#include "reader/textreader/TextReaderOverlays.h"

namespace reader {

void TextReaderOverlays::setPanel(std::optional<TalvoReaderPanel> value) {
  if (openPanel == value) return;
  openPanel = value;
  changed.emit();
}

void TextReaderOverlays::setAutoPaging(bool value) {
  if (autoPaging == value) return;
  autoPaging = value;
  changed.emit();
}

void TextReaderOverlays::setReaderFindVisible(bool value) {
  if (findVisible == value) return;
  findVisible = value;
  changed.emit();
}

void TextReaderOverlays::showWindowOverview() {
  if (windowOverviewShown || !offersWindowOverview) return;
  windowOverviewShown = true;
  changed.emit();
}

void TextReaderOverlays::closeWindowOverview() {
  if (!windowOverviewShown) return;
  windowOverviewShown = false;
  changed.emit();
}

} // namespace reader
