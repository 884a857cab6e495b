/*
 * Turns stored numbers into page-turn modes, modes into title keys, and the visible pages into one
 * text offset to hold on to while the page ranges change.
 */
#include "reader/layout/ReaderPagePosition.h"

#include <algorithm>

#include "language/LocalizationKey.h"

namespace reader {

// A number that matches no mode gives nullopt, so the caller picks the default.
std::optional<ReaderPageTurnMode> pageTurnModeFromRaw(std::int64_t raw) {
  for (const auto mode : allReaderPageTurnModes)
    if (toRaw(mode) == raw) return mode;
  return std::nullopt;
}

std::string_view titleKey(ReaderPageTurnMode mode) {
  switch (mode) {
  case ReaderPageTurnMode::direct: return l10nKey("reader.pageModePan");
  case ReaderPageTurnMode::cover: return l10nKey("reader.pageModeCover");
  case ReaderPageTurnMode::curl: return l10nKey("reader.pageModeCurl");
  case ReaderPageTurnMode::vertical: return l10nKey("reader.pageModeVertical");
  }
  return {};
}

// The spread is cut at the last page, and a spread below 1 counts as 1. Pages 100-200 and 200-300
// shown together give 200; a negative result becomes 0.
void ReaderPaginationLayoutAnchor::captureIfNeeded(std::int64_t pageIndex, const std::vector<Utf16Range>& pages,
                                                   std::int64_t spreadCount, std::int64_t fallback) {
  if (offset) return;
  std::int64_t value = fallback;
  const auto count = static_cast<std::int64_t>(pages.size());
  if (pageIndex >= 0 && pageIndex < count) {
    const std::int64_t last = std::min(pageIndex + std::max<std::int64_t>(spreadCount, 1) - 1, count - 1);
    const std::int64_t start = pages[static_cast<std::size_t>(pageIndex)].location;
    const std::int64_t end = pages[static_cast<std::size_t>(last)].end();
    value = start + std::max<std::int64_t>(end - start, 0) / 2;
  }
  offset = std::max<std::int64_t>(value, 0);
}

} // namespace reader
