#pragma once
// The playlist's decisions as plain arithmetic: which chapter is current,
// whether an update must reload and re-centre, and where the list scrolls so
// that a row sits in the middle. Rows are a fixed 54 px high.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/formats/ReaderDocument.h"

struct ReaderTTSPlaylistMetrics {
  static constexpr int rowHeight = 54;
};

// The last chapter starting at or before the reading position; the first one
// when the position lies before all of them; (title, 0) without chapters.
reader::ReaderNavigationChapter readerTTSCurrentChapter(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                                        std::int64_t currentIndex, const std::string& title);

// The first row whose chapter starts at the chunk; none when no row does.
std::optional<std::size_t> readerTTSPlaylistRow(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                                std::int64_t chapterID);

// Reload and re-centre only for new chapters or a new current chapter (or the first time).
bool readerTTSPlaylistChanged(const std::vector<reader::ReaderNavigationChapter>& old,
                              const std::optional<std::int64_t>& oldCurrentID,
                              const std::vector<reader::ReaderNavigationChapter>& chapters, std::int64_t currentID);

// The list's scroll offset that brings the row as near the middle as the rows
// reach: rows start at the top, so a short list has no gap above its first row.
double readerTTSPlaylistCentredOffset(std::size_t row, std::size_t rowCount, int viewportHeight);
