#pragma once
// The playlist's chapter list: fixed 54 px rows, drawn only where they are
// visible, so a book of thousands of chapters opens at once. It keeps the
// current chapter centred: 0.15 s after chapters or the current chapter
// change it scrolls, without animation, so that the current row sits as near
// the middle as the rows reach (no empty space above the first row or below
// the last). Until the list is shown with a height the centring is
// retried every 50 ms; after it succeeded, layout passes and scrolling by
// hand never move the list again.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class ReaderTTSPlaylistList : public Gtk::ScrolledWindow {
public:
  static constexpr std::chrono::milliseconds centringDelay{150};
  static constexpr std::chrono::milliseconds centringRetry{50};

  ReaderTTSPlaylistList();
  ~ReaderTTSPlaylistList() override;

  // Stores the values; reloads and re-centres only when the chapters or the current chapter changed.
  void apply(std::vector<reader::ReaderNavigationChapter> chapters, std::int64_t currentChapterID,
             std::function<void(std::int64_t)> select);

  const std::vector<reader::ReaderNavigationChapter>& chapters() const;
  std::optional<std::size_t> pendingCentredRow() const { return pendingRow; }
  int reloadCount() const { return reloads; }
  // The row button of the chapter's first row while it is on screen; nullptr otherwise.
  Gtk::Button* visibleRow(std::size_t row);

private:
  class Rows;
  void requestCentering(std::size_t row);
  void scheduleCentering(std::chrono::milliseconds delay);
  void centrePendingRow();

  std::unique_ptr<Rows> rows;
  std::optional<std::size_t> pendingRow;
  bool centringScheduled = false;
  int reloads = 0;
  runtime::SourceHandle centringTimer;
  runtime::ScopedConnection scrolled;
};
