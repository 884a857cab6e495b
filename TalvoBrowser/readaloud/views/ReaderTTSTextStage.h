#pragma once
// The text of the read-aloud panel: a header (cover, chapter and title) over
// one row per chunk (web pages) or per paragraph of the current chunk
// (books). The spoken row is marked and, when the row to follow changes,
// scrolled to the middle of the viewport; a click on a row reads from there.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/views/ReaderTTSGeometry.h"
#include "readaloud/views/ReaderTTSStageLayout.h"
#include "runtime/MainLoop.h"

namespace readaloud {

// Draws a book's cover for the header; the panel's own plain cover when empty.
using ReaderTTSCoverFactory = std::function<std::unique_ptr<Gtk::Widget>(const std::string& title, int coverIndex)>;

struct ReaderTTSStageValues {
  std::string title = {};
  std::vector<std::string> chunks = {};
  std::vector<reader::ReaderNavigationChapter> chapters = {};
  int coverIndex = 0;
  TalvoReaderTTSTextLayout layout = TalvoReaderTTSTextLayout::continuous;
  ReaderTTSInsets insets = {};
};

class ReaderTTSTextStage : public Gtk::Box {
public:
  static constexpr int coverWidth = 56;
  static constexpr int coverHeight = 74;
  static constexpr int rowSpacing = 16;
  static constexpr int contentTopPadding = 66;
  static constexpr int contentBottomPadding = 18;
  // Room kept under the text for the controls block.
  static constexpr int controlsReserve = 226;
  static constexpr double scrollSeconds = 0.24;
  // Rows made at once; the rest follow a few at a time when the main loop is idle.
  static constexpr std::size_t firstRows = 8;
  static constexpr std::size_t rowsPerIdle = 6;

  ReaderTTSTextStage(ReaderSpeechController& controller, ReaderTTSStageValues values, ReaderTTSCoverFactory makeCover);
  ~ReaderTTSTextStage() override;

  // New texts rebuild the rows; the same texts keep them.
  void update(ReaderTTSStageValues values);
  // Marks the spoken row and scrolls when the row to follow changed.
  void follow();

  Gtk::ScrolledWindow& viewport() { return scroller; }
  std::size_t rowCount() const { return rowTexts.size(); }
  // The row, made now if it is still waiting.
  Gtk::Button* row(int index);
  std::size_t madeRowCount() const { return rows.size(); }
  // The marked row, -1 when none.
  int markedRow() const { return marked; }
  std::optional<ReaderTTSScrollTarget> followedTarget() const { return target; }
  const std::string& chapterLine() const { return shownChapter; }
  bool showsTitleLine() const { return titleLine.get_visible(); }

private:
  void rebuildRows();
  void makeRows(std::size_t count);
  void makeRemainingRowsWhenIdle();
  void followWidth();
  void refreshHeader();
  void mark(int index);
  void startRow(int index);
  void scrollToTarget();
  bool animateScroll(const Glib::RefPtr<Gdk::FrameClock>& clock);
  ReaderTTSStagePosition position() const;

  ReaderSpeechController& controller;
  ReaderTTSStageValues values;
  ReaderTTSCoverFactory makeCover;
  Gtk::Box topSpacer;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL, rowSpacing};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 18};
  std::unique_ptr<Gtk::Widget> cover;
  Gtk::Box headerLines{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label chapterLabel, titleLine;
  std::string shownChapter;
  std::vector<std::unique_ptr<Gtk::Button>> rows;
  // The texts the rows were built from (the current chunk for books).
  std::vector<std::string> rowTexts;
  int rowsChunk = -1;
  int marked = -1;
  std::optional<ReaderTTSScrollTarget> target;
  double padding = -1;
  bool followedOnce = false;
  guint scrollTick = 0;
  runtime::SourceHandle pendingRows;
  double scrollFrom = 0, scrollTo = 0;
  gint64 scrollStart = 0;
};

} // namespace readaloud
