#pragma once
// The thin status over the page while reading: at the top the chapter title
// with a back arrow (back to the bookshelf, or closing the reader), along the
// bottom the battery glyph, the clock, and the chapter's page counter with the
// book's progress. Only the title button takes clicks; the rest lets them
// through to the page. The clock is read again on each tick of the status
// clock (every 30 s).
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "reader/chrome/ReaderBatteryProvider.h"
#include "reader/chrome/ReaderChromeLayer.h"
#include "reader/chrome/ReaderStatusClock.h"
#include "reader/chrome/TalvoReaderChromeInputs.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

namespace reader {

// The battery glyph: a 22 × 11 body with a fill growing from the leading
// edge, and a 2 × 5 terminal.
class ReaderBatteryIndicator : public Gtk::DrawingArea {
public:
  ReaderBatteryIndicator();
  void setValues(int percent, ReaderColor tint);
  int percent() const { return shownPercent; }

private:
  int shownPercent = 0;
  ReaderColor tint;
};

struct ReaderPassiveStatusValues {
  ReaderEdgeInsets safeAreaInsets;
  std::string title;
  ReaderChapterPageInfo chapterPageInfo;
  std::int64_t chapterCount = 0;
  ReaderTheme theme = ReaderTheme::paper;
  bool operator==(const ReaderPassiveStatusValues&) const = default;
};

// The line for a page of a book: titled with its chapter (the book when that has no title).
ReaderPassiveStatusValues passiveStatusValues(const std::vector<ReaderNavigationChapter>& chapters,
                                              const std::string& bookTitle, const ReaderChapterPageInfo& info,
                                              ReaderTheme theme, ReaderEdgeInsets safeAreaInsets);

class ReaderPassiveStatus : public ReaderPassThroughBox {
public:
  static constexpr double textOpacity = 0.54;

  ReaderPassiveStatus(ReaderBatteryProvider& battery, std::function<void()> backToBookshelf,
                      ReaderStatusClock& clock = ReaderStatusClock::system());
  ~ReaderPassiveStatus() override;

  void update(const ReaderPassiveStatusValues& values, std::function<void()> backToBookshelf);

  ReaderBatteryIndicator& batteryIndicator() { return battery; }

  // The line drew other texts or another battery level on its own (the clock's
  // tick, the battery, the language), not through update().
  sigc::signal<void()> lineChanged;

private:
  // Whether the battery, the clock or the counter now draws differently.
  bool refreshLine();
  void refreshLineOnItsOwn();
  void applyTexts();

  ReaderBatteryProvider& batteryProvider;
  ReaderStatusClock& statusClock;
  std::function<void()> back;
  ReaderPassiveStatusValues shown;
  bool hasValues = false;
  Gtk::Button button;
  Gtk::Box buttonContent{Gtk::Orientation::HORIZONTAL, 4};
  TalvoIcon* backIcon = nullptr;
  Gtk::Label titleLabel;
  ReaderPassThroughBox spacer{Gtk::Orientation::VERTICAL};
  Gtk::Box line{Gtk::Orientation::HORIZONTAL};
  Gtk::Box leftColumn{Gtk::Orientation::HORIZONTAL, 7};
  Gtk::Box middleColumn;
  ReaderBatteryIndicator battery;
  Gtk::Label clock;
  Gtk::Label progress;
  runtime::ScopedConnection clockTicked;
  runtime::ScopedConnection batteryChanged;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
