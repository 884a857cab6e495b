#pragma once
// Small range helpers the reader's parts share over pages.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "reader/layout/ReaderPageSlice.h"

namespace reader {

// Each page's range of its chunk.
inline std::vector<Utf16Range> pageRanges(const std::vector<ReaderPageSlice>& pages) {
  std::vector<Utf16Range> ranges;
  ranges.reserve(pages.size());
  for (const auto& page : pages) ranges.push_back(page.range);
  return ranges;
}

// The part of a chunk's range that lies on the page, relative to the page's
// start: in its own chunk's range, or in the tail it takes from the next chunk.
// A range over both parts gives the part in the page's own chunk.
inline std::optional<Utf16Range> rangeOnPage(const ReaderPageSlice& page, std::int64_t chunk, Utf16Range range) {
  if (page.chunkIndex == chunk) {
    const auto start = std::max(page.range.location, range.location);
    const auto end = std::min(page.range.end(), range.end());
    if (end <= start) return std::nullopt;
    return Utf16Range{start - page.range.location, end - start};
  }
  if (page.tailLength <= 0 || chunk != page.chunkIndex + 1) return std::nullopt;
  const auto start = std::max<std::int64_t>(range.location, 0);
  const auto end = std::min(page.tailLength, range.end());
  if (end <= start) return std::nullopt;
  return Utf16Range{page.range.length + start, end - start};
}

// Where a chunk's offset shows when it lies before the chunk's first page:
// the tail of the previous chunk's last page.
inline bool isInTailOfPreviousChunk(const std::vector<ReaderPageSlice>& chunkPages, std::int64_t offset) {
  return !chunkPages.empty() && offset >= 0 && offset < chunkPages.front().range.location;
}

} // namespace reader
