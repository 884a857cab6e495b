#include "reader/textreader/TextReaderModel.h"

namespace reader {

// --- Setting bindings ---------------------------------------------------------

void TextReaderModel::captureLayoutAnchorIfNeeded() {
  // A pending page wins over the anchor; with nothing laid out there is nothing to keep.
  if (!shownDocument || pendingPageIndex || !ready || pagesNow.empty()) return;
  std::vector<Utf16Range> ranges;
  ranges.reserve(pagesNow.size());
  for (const auto& page : pagesNow) ranges.push_back(page.range);
  layoutAnchor.captureIfNeeded(pageIndex, ranges, spreadCount, characterOffset);
}

} // namespace reader
