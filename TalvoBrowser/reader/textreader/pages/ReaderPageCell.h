#pragma once
// One page of a spread: the page's text in a GtkTextView set up only through
// the shared page look (so it shows exactly the lines pagination measured),
// framed to the page size and clipped. The text is selectable with the mouse;
// the menu of a selection offers "search in book" first. Single clicks that
// the click guard lets through, and touch drags, go to the screen.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/textreader/pages/ReaderPageTapRecognizer.h"
#include "runtime/ScopedConnection.h"

namespace reader {

// Ranges behind the text, relative to the page's start (UTF-16 units).
struct ReaderPageHighlights {
  std::vector<Utf16Range> matches;
  std::optional<Utf16Range> activeMatch;
  std::optional<Utf16Range> speech;
  ReaderColor speechColor;

  bool operator==(const ReaderPageHighlights&) const = default;

  static constexpr ReaderColor matchColor{255 / 255.0, 204 / 255.0, 112 / 255.0, 0.46};
  static constexpr ReaderColor activeMatchColor = ReaderColor::rgb255(255, 157, 56);
};

// What a cell reports; the page area holds one set for all its cells.
struct ReaderPageCellActions {
  std::function<void(const std::string&)> searchSelection;
  std::function<void(std::int64_t slot, ReaderPoint location)> tapEnded;
  std::function<void(ReaderSize translation, ReaderPoint location)> dragChanged;
  std::function<void(ReaderSize translation, ReaderSize predicted, ReaderPoint location)> dragEnded;
};

class ReaderPageCell : public Gtk::Widget {
public:
  explicit ReaderPageCell(const ReaderPageCellActions& actions);
  ~ReaderPageCell() override;

  // Sets the page up again only when page, look or size changed, so an
  // unchanged page keeps its selection.
  void show(const ReaderPageSlice& page, const ReaderTextStyle& style, ReaderSize pageSize);
  void setHighlights(const ReaderPageHighlights& highlights);
  void setSlot(std::int64_t value) { slot = value; }
  std::int64_t slotIndex() const { return slot; }
  const std::string& pageID() const { return shownID; }

  Gtk::TextView& textView() { return text; }
  std::optional<std::string> selectedText() const;
  // The menu a secondary click on selected text opens (none before one).
  Gtk::PopoverMenu* selectionMenuForTesting() { return menu.get(); }
  // Opens it at a point of the text view; false without a selection.
  bool openSelectionMenu(double x, double y);

  // The pointer as the cell's event controller hands it on (tests drive these too).
  void pointerPressed(double x, double y, GdkModifierType modifiers);
  void pointerReleased(double x, double y);
  ReaderPageTapRecognizer& tapRecognizer() { return taps; }

private:
public:
  // The raw pointer events the cell sees before the text view does.
  bool legacyEvent(GdkEvent* event);

protected:
  // Always exactly the page size: a text view still estimating its lines must
  // not make the cell taller and lie over its neighbours.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void applyHighlights();
  void searchSelectedText();
  void touchDragUpdated(double dx, double dy);
  void touchDragEnded(double dx, double dy);

  const ReaderPageCellActions& actions;
  Gtk::TextView text;
  std::int64_t slot = 0;
  std::string shownID;
  std::optional<ReaderTextStyle> shownStyle;
  ReaderSize shownSize;
  int pageWidth = 1;
  int pageHeight = 1;
  std::string shownText;
  ReaderPageHighlights highlights;
  ReaderPageTapRecognizer taps;
  std::unique_ptr<Gtk::PopoverMenu> menu;
  std::string menuSelection;
  Glib::RefPtr<Gio::SimpleActionGroup> menuActions;
  Glib::RefPtr<Gtk::GestureDrag> touchDrag;
  ReaderPoint dragStart;
  // The last two drag samples, for the release velocity.
  struct Sample {
    double time = 0;
    ReaderSize translation;
  };
  Sample lastSample;
  Sample previousSample;
  // Last: cut before the text view its handler names goes.
  runtime::ScopedConnection languageConnection;
};

} // namespace reader
