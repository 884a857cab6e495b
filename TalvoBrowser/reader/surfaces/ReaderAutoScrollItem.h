#pragma once
// The rows of automatic scrolling: each row is one spread of pages with the
// position it starts at. Rows are built from a start position by walking
// forward one spread at a time across chunks; the walk and the pages of a
// spread are plain functions over the pages each chunk has.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderPagePosition.h"

namespace reader {

struct ReaderAutoScrollSpread {
  std::vector<ReaderPageSlice> pages;

  // The pages' own ids joined with "|".
  std::string id() const;
  bool operator==(const ReaderAutoScrollSpread& other) const { return pages == other.pages; }
};

struct ReaderAutoScrollItem {
  ReaderPageTarget target;
  ReaderAutoScrollSpread spread;

  // "chunk:page:" followed by the spread's id.
  std::string id() const;
  bool operator==(const ReaderAutoScrollItem&) const = default;
};

// Where rows come from: a chunk's pages (paginated when needed; empty outside
// the book) and the pages already paginated (none when not known yet).
struct ReaderAutoScrollPageSource {
  std::function<std::vector<ReaderPageSlice>(std::int64_t chunk)> pages;
  std::function<std::optional<std::vector<ReaderPageSlice>>(std::int64_t chunk)> cachedPages;
  std::int64_t spreadCount = 1;
};

// The pages shown side by side from a position: the target's pages from its
// page on, completed with the first pages of the next chunk when those are known.
std::vector<ReaderPageSlice> autoScrollSpreadPages(const ReaderPageTarget& target,
                                                   const ReaderAutoScrollPageSource& source);

// One spread forward (one page, or the spread count with two or more pages
// side by side), across chunks; none when not even one step can be taken. A
// walk that ends at the end of the text after one step keeps where it got.
std::optional<ReaderPageTarget> advanceAutoScrollTarget(const ReaderPageTarget& from,
                                                        const ReaderAutoScrollPageSource& source);

// Up to `count` rows (at least one asked for) starting at the position.
std::vector<ReaderAutoScrollItem> buildAutoScrollItems(const ReaderPageTarget& start, std::int64_t count,
                                                       const ReaderAutoScrollPageSource& source);

// Whether rows may follow the one at `last`: a further spread exists, or the
// book is still loading. No row at all: only while the book loads.
bool autoScrollHasMore(const std::optional<ReaderPageTarget>& last, bool documentComplete,
                       const ReaderAutoScrollPageSource& source);

// The strip keeps its rows in blocks of this many.
inline constexpr std::int64_t autoScrollBlockRows = 8;
// Blocks for a row count (rounded up; none for no rows).
std::int64_t autoScrollBlockCount(std::int64_t rows);

} // namespace reader
