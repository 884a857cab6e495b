#pragma once
// The text of the read-aloud panel: a header (cover, chapter and title) over
// one row per chunk (web pages) or per paragraph of the current chunk
// (books). The spoken row is marked and, when the row to follow changes,
// scrolled to the middle of the viewport; a click on a row reads from there.
// Only the rows around the spoken one are made: a long book has thousands of
// chunks, and the rest are made a few at a time as scrolling nears them.
#include <gtkmm.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/ReaderTTSGeometry.h"
#include "readaloud/views/ReaderTTSStageLayout.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

namespace readaloud {

struct ReaderTTSStageValues {
  std::string title = {};
  // Shared with the caller: handing the same book again copies no text.
  reader::ReaderChunkList chunks = {};
  std::vector<reader::ReaderNavigationChapter> chapters = {};
  int coverIndex = 0;
  // The book's own cover picture, drawn over the generated cover; none for most books and every page.
  std::optional<std::filesystem::path> coverImage = {};
  TalvoReaderTTSTextLayout layout = TalvoReaderTTSTextLayout::continuous;
  ReaderTTSInsets insets = {};
  // The chunk on the caller's pages: what the stage shows until speech runs.
  int shownChunkIndex = 0;
};

class ReaderTTSTextStage : public Gtk::Box {
public:
  static constexpr int coverWidth = 56;
  static constexpr int coverHeight = 74;
  static constexpr int rowSpacing = 16;
  // Room above the viewport for the panel's close button: the text never scrolls under it.
  static constexpr int closeBand = 66;
  static constexpr int contentBottomPadding = 18;
  // Room kept under the text for the controls block.
  static constexpr int controlsReserve = 226;
  static constexpr double scrollSeconds = 0.24;
  // Rows made at once around the spoken one; more follow a few at a time
  // while the viewport comes within a page of the rows made.
  static constexpr std::size_t firstRows = 4;
  static constexpr std::size_t rowsPerIdle = 6;
  // Rows kept before the spoken one when the rows are made around it.
  static constexpr std::size_t rowsBeforeFocus = 2;
  // A row this far outside the rows made starts them again around it.
  static constexpr std::size_t farRows = 48;

  ReaderTTSTextStage(ReaderSpeechController& controller, ReaderTTSStageValues values);
  ~ReaderTTSTextStage() override;

  // New texts rebuild the rows; the same texts keep them.
  void update(ReaderTTSStageValues values);
  // Marks the spoken row and scrolls when the row to follow changed.
  void follow();

  std::size_t rowCount() const;
  const reader::ReaderChunkList& chunks() const { return values.chunks; }
  std::size_t chunkCount() const { return values.chunks.size(); }
  // The row, made now if it is still waiting.
  Gtk::Button* row(int index);
  std::size_t madeRowCount() const { return rows.size(); }
  // The first row made; the rows made follow it without a gap.
  std::size_t firstMadeRow() const { return firstRow; }
  // More rows are on their way for the viewport.
  bool isMakingRows() const { return pendingRows.isActive(); }
  // The glide to the followed row is under way.
  bool isGliding() const { return scrollTick != 0; }
  // The marked row, -1 when none.
  int markedRow() const { return marked; }
  std::optional<ReaderTTSScrollTarget> followedTarget() const { return target; }
  const std::string& chapterLine() const { return shownChapter; }
  bool showsTitleLine() const { return titleLine.get_visible(); }

private:
  void applyValues(bool textsChanged);
  void rebuildRows();
  // Drops the rows made and starts again with the rows around `focus`.
  void restartRowsAround(std::size_t focus);
  // Above: before the first row made, else after the last.
  Gtk::Button* makeRow(std::size_t index, bool above);
  // Makes rows up to `end` (exclusive) and down to `start`.
  void extendRows(std::size_t start, std::size_t end);
  void makeRowsNearViewport();
  void keepAnchorInPlace();
  int focusRow() const;
  void followWidth();
  void refreshHeader();
  void mark(int index);
  void startRow(int index);
  // Jump: straight there, without the glide.
  void scrollToTarget(bool jump);
  bool animateScroll(const Glib::RefPtr<Gdk::FrameClock>& clock);
  // The scroll value that centres the followed row; none while it has no place yet.
  std::optional<double> centredTargetValue();
  ReaderTTSStagePosition position() const;

  ReaderSpeechController& controller;
  ReaderTTSStageValues values;
  Gtk::Box topSpacer;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL, rowSpacing};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 18};
  // The generated cover the bookshelf draws, in its window layout.
  ReaderBookCover cover;
  Gtk::Box headerLines{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label chapterLabel, titleLine;
  std::string shownChapter;
  // Rows firstRow ... firstRow + rows.size() - 1.
  std::deque<std::unique_ptr<Gtk::Button>> rows;
  std::size_t firstRow = 0;
  // Rows made above the viewport push it down: the row that was first stays where it was.
  Gtk::Widget* anchor = nullptr;
  double anchorTop = 0;
  // The text of a row: a chunk, or a paragraph of the current chunk for books.
  std::string_view rowText(std::size_t index) const;
  std::vector<std::string> paragraphTexts;
  int rowsChunk = -1;
  int marked = -1;
  std::optional<ReaderTTSScrollTarget> target;
  double padding = -1;
  bool followedOnce = false;
  guint scrollTick = 0;
  runtime::SourceHandle pendingRows;
  double scrollFrom = 0, scrollTo = 0;
  gint64 scrollStart = 0;
  bool jumps = false;
  bool jumpWhenMapped = false;
  runtime::ScopedConnection laidOut;
};

} // namespace readaloud
