#pragma once
// Where the reader is: the chunk, its pages and the first visible page; the
// chapter page counter; the page-turn modes; the character offset that keeps
// the same text on screen across a re-pagination; the box auto-scroll writes
// its position into.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "reader/layout/ReaderPageSlice.h"

namespace reader {

struct ReaderPageTarget {
  std::int64_t chunkIndex = 0;
  std::int64_t pageIndex = 0;
  std::vector<ReaderPageSlice> pages;

  bool operator==(const ReaderPageTarget&) const = default;
};

struct ReaderChapterPageInfo {
  std::int64_t navigationIndex = 0;
  std::int64_t currentPage = 0;
  std::int64_t totalPages = 0;

  bool operator==(const ReaderChapterPageInfo&) const = default;
};

enum class ReaderPageTurnMode { direct = 0, cover = 1, curl = 2, vertical = 3 };

inline constexpr ReaderPageTurnMode allReaderPageTurnModes[] = {ReaderPageTurnMode::direct, ReaderPageTurnMode::cover,
                                                                ReaderPageTurnMode::curl, ReaderPageTurnMode::vertical};
constexpr int toRaw(ReaderPageTurnMode mode) { return static_cast<int>(mode); }
std::optional<ReaderPageTurnMode> pageTurnModeFromRaw(std::int64_t raw);
// The localisation key of the mode's title.
std::string_view titleKey(ReaderPageTurnMode mode);

struct ReaderPaginationLayoutAnchor {
  std::optional<std::int64_t> offset;

  // Keeps the middle of the visible pages (or the fallback when the page
  // index is outside the ranges); the first capture wins until cleared.
  void captureIfNeeded(std::int64_t pageIndex, const std::vector<Utf16Range>& pages, std::int64_t spreadCount,
                       std::int64_t fallback);
  void clear() { offset.reset(); }
};

// A reference box: writing into it is not a change of the owner's state.
template <typename Position>
class ReaderAutoScrollPositionTracker {
public:
  std::optional<Position> target;
  std::int64_t sessionID = 0;
};

} // namespace reader
