#pragma once
// What the read-aloud text stage shows for the controller's position: the
// chunk it stands for, the marked row, the chapter line, the row to centre,
// its padding, and the scroll value that centres a row.
#include "reader/formats/ReaderDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace readaloud {

// How the stage lays out its rows: a book's current chunk as paragraphs, or
// a web page's chunks one row each.
enum class TalvoReaderTTSTextLayout { currentChunk = 0, continuous = 1 };

struct ReaderTTSScrollTarget {
  enum class Kind { chunk, paragraph };
  Kind kind = Kind::chunk;
  int index = 0;
  bool operator==(const ReaderTTSScrollTarget&) const = default;
};

// What the stage reads of the controller.
struct ReaderTTSStagePosition {
  bool isActive = false;
  int currentChunkIndex = 0;
  int characterOffset = 0;
};

struct ReaderTTSStageLayout {
  // Text padding from this panel width on.
  static constexpr double widePanelWidth = 900;
  static constexpr double wideHorizontalPadding = 40;
  static constexpr double narrowHorizontalPadding = 20;

  // The controller's chunk clamped to the list; 0 for no chunks.
  static int displayChunkIndex(int currentChunkIndex, int chunkCount);
  // The marked paragraph of the current chunk; -1 while inactive or when none holds the offset.
  static int currentParagraphIndex(const ReaderTTSStagePosition& position, const reader::ReaderChunkList& chunks);
  // The title of the last chapter starting at or before the chunk; the title when there is none.
  static std::string chapterTitle(int chunkIndex, const std::vector<reader::ReaderNavigationChapter>& chapters,
                                  const std::string& title);
  static std::optional<ReaderTTSScrollTarget> scrollTarget(TalvoReaderTTSTextLayout layout,
                                                           const ReaderTTSStagePosition& position,
                                                           const reader::ReaderChunkList& chunks);
  static double horizontalPadding(double panelWidth);
  // The scroll value that puts a row's centre at the viewport's centre (a row taller than the
  // viewport: its top at the top), within 0 ... upper - page.
  static double centredScrollValue(double rowTop, double rowHeight, double pageSize, double upper);
};

} // namespace readaloud
