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

// The part of a chunk's range that lies on the page, relative to the page's start.
inline std::optional<Utf16Range> rangeOnPage(const ReaderPageSlice& page, std::int64_t chunk, Utf16Range range) {
  if (page.chunkIndex != chunk) return std::nullopt;
  const auto start = std::max(page.range.location, range.location);
  const auto end = std::min(page.range.end(), range.end());
  if (end <= start) return std::nullopt;
  return Utf16Range{start - page.range.location, end - start};
}

} // namespace reader
