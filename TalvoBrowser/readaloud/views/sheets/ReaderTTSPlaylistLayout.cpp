/*
 * Plain calculations behind the playlist: they pick the current chapter, find its row, decide
 * whether a reload is due and work out the scroll offset, keeping no state of their own.
 */
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"

#include <algorithm>

reader::ReaderNavigationChapter readerTTSCurrentChapter(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                                        std::int64_t currentIndex, const std::string& title) {
  if (chapters.empty()) return {title, 0};
  // Searching from the back relies on chapters being in ascending chunk order: with starts 0, 10
  // and 25, index 12 skips 25 and returns 10.
  for (auto it = chapters.rbegin(); it != chapters.rend(); ++it)
    if (it->chunkIndex <= currentIndex) return *it;
  return chapters.front();
}

std::optional<std::size_t> readerTTSPlaylistRow(const std::vector<reader::ReaderNavigationChapter>& chapters,
                                                std::int64_t chapterID) {
  for (std::size_t row = 0; row < chapters.size(); ++row)
    if (chapters[row].chunkIndex == chapterID) return row;
  return std::nullopt;
}

bool readerTTSPlaylistChanged(const std::vector<reader::ReaderNavigationChapter>& old,
                              const std::optional<std::int64_t>& oldCurrentID,
                              const std::vector<reader::ReaderNavigationChapter>& chapters, std::int64_t currentID) {
  return old != chapters || !oldCurrentID || *oldCurrentID != currentID;
}

double readerTTSPlaylistCentredOffset(std::size_t row, std::size_t rowCount, int viewportHeight) {
  constexpr int rowHeight = ReaderTTSPlaylistMetrics::rowHeight;
  const double contentHeight = static_cast<double>(rowCount) * rowHeight;
  const double rowMiddle = static_cast<double>(row) * rowHeight + rowHeight / 2.0;
  // Kept at zero or above so that clamp's bounds stay in order. Row 10 of 100 in 540 px has its
  // middle at 567 and gives 297; three rows give 0.
  const double highest = std::max(0.0, contentHeight - viewportHeight);
  return std::clamp(rowMiddle - viewportHeight / 2.0, 0.0, highest);
}
