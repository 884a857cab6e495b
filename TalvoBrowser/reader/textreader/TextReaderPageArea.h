#pragma once
// The page area of the text reader: three spreads stacked top to bottom
// (previous, current, next) in a clip the size of one spread, so a vertical
// drag uncovers a neighbour; the turn transitions of the cover and vertical
// modes; the gutter between two pages; a spinner while pages are not ready.
// Page cells are reused by page, so a turn inside a chunk lays nothing out.
//
// The curl surface plugs in with setCurlSurface: while one is set and curl is
// active it replaces the stack; without one the stack stays and a curl turn
// completes at once (the model decides). The automatic-scrolling strip plugs
// in the same way and takes the spread's place while it runs.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderSpreadGeometry.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/textreader/pages/ReaderPageCell.h"
#include "reader/textreader/pages/ReaderPageTransition.h"
#include "reader/textreader/pages/ReaderSpreadClip.h"

namespace reader {

struct TextReaderPageAreaState {
  std::vector<ReaderPageSlice> previous;
  std::vector<ReaderPageSlice> current;
  std::vector<ReaderPageSlice> next;
  ReaderSpreadGeometry geometry;
  ReaderTextStyle style;
  bool ready = false;
  // A new token is a new current spread, shown with the transition.
  std::int64_t turnToken = 0;
  bool turnForward = true;
  ReaderPageTransition transition = ReaderPageTransition::none;
  bool rightToLeft = false;
  bool curlActive = false;
  // The gutter takes taps (not while the curl surface turns pages).
  bool gutterTakesTaps = true;
  // Under a page that covers the old one while it slides in.
  ReaderColor pageColor;
  // The automatic-scrolling strip stands in for the spreads.
  bool autoScrollShown = false;
};

struct TextReaderPageAreaInputs {
  ReaderPageCellActions cell;
  std::function<ReaderPageHighlights(const ReaderPageSlice&)> highlights;
  std::function<void()> gutterTapped;
};

class TextReaderPageArea : public Gtk::Fixed {
public:
  explicit TextReaderPageArea(TextReaderPageAreaInputs inputs);
  ~TextReaderPageArea() override;

  void show(const TextReaderPageAreaState& state);
  // The spread stack's vertical offset while a vertical drag runs, eased
  // out over the duration (at once for none).
  void setVerticalOffset(double offset, std::chrono::milliseconds duration = {});
  double shownVerticalOffset() const { return verticalOffset; }
  void refreshHighlights();
  // Not owned; none puts the page stack back.
  void setCurlSurface(Gtk::Widget* surface);
  // Not owned; shown over the spread's place while the state says so.
  void setAutoScrollSurface(Gtk::Widget* surface);

  // The cells and text views of the current spread, left to right.
  std::vector<ReaderPageCell*> currentCells();
  std::vector<Gtk::TextView*> pageViews();
  const std::vector<std::string>& shownPageIDs() const { return shownIDs; }
  bool isTurning() const { return animation.has_value(); }
  bool nextSpreadIsEmpty() const { return rows[2].cells.empty(); }
  bool previousSpreadIsEmpty() const { return rows[0].cells.empty(); }
  // Jumps a running transition to its end.
  void finishTurn();
  Gtk::Spinner& loadingSpinner() { return spinner; }
  // The window onto the spreads: exactly one spread.
  Gtk::Widget& spreadClipForTesting() { return clip; }
  Gtk::Widget* gutterForTesting() { return gutterBox.get_visible() ? &gutterBox : nullptr; }

private:
  // Cells of one spread; all cells are children of the stack, so moving a
  // page from one row to another never lays its text out again.
  struct Row {
    std::vector<ReaderPageCell*> cells;
  };
  struct Animation {
    ReaderPageTransition transition;
    bool forward;
    bool rightToLeft;
    gint64 start = 0;
    double progress = 0;
  };

  void placeRows();
  void fillRow(int index, const std::vector<ReaderPageSlice>& pages,
               std::multimap<std::string, std::unique_ptr<ReaderPageCell>>& unused);
  void startTurn(const TextReaderPageAreaState& state);
  void applyAnimation();
  bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  double spreadWidth() const;
  // A surface laid over the spread, hidden until a mode shows it.
  void replaceSurface(Gtk::Widget*& slot, Gtk::Widget* surface);

  TextReaderPageAreaInputs inputs;
  TextReaderPageAreaState shown;
  bool hasShown = false;
  std::vector<std::string> shownIDs;
  ReaderSpreadClip clip;
  Gtk::Picture oldSpread;
  Gtk::Fixed stack;
  Gtk::DrawingArea coverBackdrop;
  Row rows[3];
  Gtk::Box gutterBox;
  Gtk::Spinner spinner;
  Gtk::Widget* curlSurface = nullptr;
  Gtk::Widget* autoScrollSurface = nullptr;
  // Every live cell, by page ID (a page shown twice takes its own).
  std::multimap<std::string, std::unique_ptr<ReaderPageCell>> cells;
  double verticalOffset = 0;
  struct OffsetMove {
    double from = 0;
    double to = 0;
    gint64 start = 0;
    std::chrono::milliseconds duration{};
  };
  std::optional<OffsetMove> offsetMove;
  std::optional<Animation> animation;
  guint tickID = 0;
};

} // namespace reader
