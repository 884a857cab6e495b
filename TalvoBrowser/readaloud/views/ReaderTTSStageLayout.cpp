/*
 * Works out, without touching a widget, which row stands for the controller's position and where
 * to scroll for it. The chunk index is clamped to the list first; the paragraph is then looked up
 * inside that chunk by character offset. scrollTarget builds on both and names a chunk or a
 * paragraph, depending on the layout.
 */
#include "readaloud/views/ReaderTTSStageLayout.h"

#include "readaloud/text/ReaderSpeechParagraph.h"

#include <algorithm>

namespace readaloud {

int ReaderTTSStageLayout::displayChunkIndex(int currentChunkIndex, int chunkCount) {
  if (chunkCount <= 0) return 0;
  return std::clamp(currentChunkIndex, 0, chunkCount - 1);
}

int ReaderTTSStageLayout::currentParagraphIndex(const ReaderTTSStagePosition& position,
                                                const reader::ReaderChunkList& chunks) {
  if (!position.isActive || chunks.empty()) return -1;
  const auto& chunk =
      chunks[static_cast<std::size_t>(displayChunkIndex(position.currentChunkIndex, static_cast<int>(chunks.size())))];
  const auto index =
      ReaderSpeechParagraph::indexContaining(position.characterOffset, ReaderSpeechParagraph::paragraphs(chunk));
  return index ? static_cast<int>(*index) : -1;
}

std::string ReaderTTSStageLayout::chapterTitle(int chunkIndex,
                                               const std::vector<reader::ReaderNavigationChapter>& chapters,
                                               const std::string& title) {
  const reader::ReaderNavigationChapter* found = nullptr;
  // The loop runs to the end, so the last match in list order wins, which relies on chapters
  // sorted by chunk. With chapters at 0, 5 and 9, chunk 7 gets the one at 5.
  for (const auto& chapter : chapters)
    if (chapter.chunkIndex <= chunkIndex) found = &chapter;
  return found ? found->title : title;
}

std::optional<ReaderTTSScrollTarget> ReaderTTSStageLayout::scrollTarget(TalvoReaderTTSTextLayout layout,
                                                                        const ReaderTTSStagePosition& position,
                                                                        const reader::ReaderChunkList& chunks) {
  if (layout == TalvoReaderTTSTextLayout::continuous) {
    if (chunks.empty()) return std::nullopt;
    return ReaderTTSScrollTarget{ReaderTTSScrollTarget::Kind::chunk,
                                 displayChunkIndex(position.currentChunkIndex, static_cast<int>(chunks.size()))};
  }
  // Unlike a chunk target, a paragraph target exists only while the controller is active.
  const int paragraph = currentParagraphIndex(position, chunks);
  if (paragraph < 0) return std::nullopt;
  return ReaderTTSScrollTarget{ReaderTTSScrollTarget::Kind::paragraph, paragraph};
}

double ReaderTTSStageLayout::horizontalPadding(double panelWidth) {
  return panelWidth >= widePanelWidth ? wideHorizontalPadding : narrowHorizontalPadding;
}

double ReaderTTSStageLayout::centredScrollValue(double rowTop, double rowHeight, double pageSize, double upper) {
  // A row taller than the viewport shows its start, where its reading begins.
  const double value = rowHeight > pageSize ? rowTop : rowTop + rowHeight / 2 - pageSize / 2;
  // A row at 500, 100 high, in a page of 400 gives 550 - 200 = 350. The inner max keeps the upper
  // bound from falling below 0 when the content is shorter than the page, as std::clamp needs
  // ordered bounds.
  return std::clamp(value, 0.0, std::max(upper - pageSize, 0.0));
}

} // namespace readaloud
