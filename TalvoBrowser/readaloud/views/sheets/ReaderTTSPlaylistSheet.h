#pragma once
// The playlist sheet: the session's chapters with the current one marked and
// centred, and Cancel. A tap on a chapter calls `select` with its first chunk
// index; Cancel and Escape call `close`.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "readaloud/views/sheets/ReaderTTSPlacedChild.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistList.h"
#include "runtime/ScopedConnection.h"

struct ReaderTTSPlaylistSheetInputs {
  // Stands in for the current chapter when there are none.
  std::string title;
  std::vector<reader::ReaderNavigationChapter> chapters;
  std::int64_t currentIndex = 0;
  int bottomInset = 0;
  std::function<void(std::int64_t)> select;
  std::function<void()> close;
};

struct ReaderTTSPlaylistSheetMetrics {
  static constexpr int maximumWidth = 720;
  static constexpr int sideMargin = 18;
  static constexpr int verticalMargin = 24;
};

// The card's rectangle in the offered area.
ReaderTTSRect readerTTSPlaylistCardFrame(int width, int height);

class ReaderTTSPlaylistSheet : public Gtk::Box {
public:
  explicit ReaderTTSPlaylistSheet(ReaderTTSPlaylistSheetInputs inputs);
  ~ReaderTTSPlaylistSheet() override;

  // New values from the panel; the list re-centres only for new chapters or a new current chapter.
  void update(ReaderTTSPlaylistSheetInputs inputs);
  ReaderTTSPlaylistList& list() { return chapterList; }
  std::int64_t currentChapterID() const;

protected:
  // Presses beside the card go through to what lies beneath (the panel's backdrop).
  bool contains_vfunc(double, double) const override { return false; }

private:
  void applyTexts();
  void applyValues();
  void closeSheet();

  ReaderTTSPlaylistSheetInputs inputs;
  Gtk::Box cardBox{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label header;
  ReaderTTSPlaylistList chapterList;
  Gtk::Button cancel;
  ReaderTTSPlacedChild placement{cardBox, readerTTSPlaylistCardFrame};
  runtime::ScopedConnection languageConnection;
};
