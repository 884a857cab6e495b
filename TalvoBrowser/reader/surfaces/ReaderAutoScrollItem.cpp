/*
 * Builds scrolling rows by walking a position through the chunks of a book. The build loop
 * alternates between collecting the spread at a position and advancing by one spread, until it has
 * enough rows or the walk ends. Collecting looks into the next chunk through cachedPages alone,
 * while advancing asks the pages callback.
 */
#include "reader/surfaces/ReaderAutoScrollItem.h"

#include <algorithm>

namespace reader {

std::string ReaderAutoScrollSpread::id() const {
  std::string joined;
  for (const auto& page : pages) {
    if (!joined.empty()) joined += "|";
    joined += page.id();
  }
  return joined;
}

// The position is part of the id, so the same pages starting at another place make a different
// row.
std::string ReaderAutoScrollItem::id() const {
  return std::to_string(target.chunkIndex) + ":" + std::to_string(target.pageIndex) + ":" + spread.id();
}

std::vector<ReaderPageSlice> autoScrollSpreadPages(const ReaderPageTarget& target,
                                                   const ReaderAutoScrollPageSource& source) {
  std::vector<ReaderPageSlice> spread;
  const auto wanted = std::max<std::int64_t>(source.spreadCount, 1);
  const auto count = static_cast<std::int64_t>(target.pages.size());
  // A page index outside the target gives an empty spread, which ends the build loop.
  if (target.pageIndex < 0 || target.pageIndex >= count) return spread;
  for (auto i = target.pageIndex; i < count && static_cast<std::int64_t>(spread.size()) < wanted; ++i)
    spread.push_back(target.pages[static_cast<std::size_t>(i)]);
  // Looks one chunk further at most. On a chunk's last page with two wanted, an unknown next chunk
  // leaves a spread of one page.
  if (static_cast<std::int64_t>(spread.size()) < wanted && source.cachedPages) {
    if (auto next = source.cachedPages(target.chunkIndex + 1))
      for (std::size_t i = 0; i < next->size() && static_cast<std::int64_t>(spread.size()) < wanted; ++i)
        spread.push_back((*next)[i]);
  }
  return spread;
}

std::optional<ReaderPageTarget> advanceAutoScrollTarget(const ReaderPageTarget& from,
                                                        const ReaderAutoScrollPageSource& source) {
  const auto steps = source.spreadCount >= 2 ? source.spreadCount : 1;
  ReaderPageTarget target = from;
  // With two side by side, page index 3 of 4 steps to the next chunk's page 0, then to its page 1.
  for (std::int64_t step = 0; step < steps; ++step) {
    if (target.pageIndex + 1 < static_cast<std::int64_t>(target.pages.size())) {
      ++target.pageIndex;
      continue;
    }
    auto next = source.pages ? source.pages(target.chunkIndex + 1) : std::vector<ReaderPageSlice>{};
    if (next.empty()) {
      if (step == 0) return std::nullopt;
      return target;
    }
    // The new chunk's pages travel with the position, because pageIndex counts within them.
    target = {target.chunkIndex + 1, 0, std::move(next)};
  }
  return target;
}

std::vector<ReaderAutoScrollItem> buildAutoScrollItems(const ReaderPageTarget& start, std::int64_t count,
                                                       const ReaderAutoScrollPageSource& source) {
  std::vector<ReaderAutoScrollItem> rows;
  const auto wanted = std::max<std::int64_t>(count, 1);
  ReaderPageTarget position = start;
  while (static_cast<std::int64_t>(rows.size()) < wanted) {
    auto spread = autoScrollSpreadPages(position, source);
    if (spread.empty()) break;
    rows.push_back({position, {std::move(spread)}});
    // Stops before advancing, so no further chunk is requested for a row nobody asked for.
    if (static_cast<std::int64_t>(rows.size()) == wanted) break;
    auto next = advanceAutoScrollTarget(position, source);
    if (!next) break;
    position = std::move(*next);
  }
  return rows;
}

bool autoScrollHasMore(const std::optional<ReaderPageTarget>& last, bool documentComplete,
                       const ReaderAutoScrollPageSource& source) {
  if (!last) return !documentComplete;
  if (advanceAutoScrollTarget(*last, source)) return true;
  return !documentComplete;
}

std::int64_t autoScrollBlockCount(std::int64_t rows) {
  // Rounds up: 8 rows make one block, 9 make two.
  return rows <= 0 ? 0 : (rows + autoScrollBlockRows - 1) / autoScrollBlockRows;
}

} // namespace reader
