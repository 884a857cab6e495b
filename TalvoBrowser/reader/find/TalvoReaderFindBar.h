#pragma once
// The bar in which the reader finds text in the open book: the query field,
// a spinner while searching or the not-found notice, previous, next and close,
// in the colours of the reading theme. It searches nothing itself: the query
// and the buttons go to the screen's callbacks. The field keeps the keyboard
// focus while the reader steps through matches; each bar belongs to one focus
// generation, and asks once it is in place whether its field takes the focus.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "foundation/UUID.h"
#include "reader/find/ReaderFindTypes.h"
#include "reader/layout/ReaderTextStyle.h"
#include "reader/screen/ReaderTheme.h"
#include "runtime/ScopedConnection.h"
#include "web/find/DesktopFindTextField.h"

namespace reader {

struct TalvoReaderFindBarValues {
  std::string query;
  bool isSearching = false;
  bool showsNotFound = false;
  ReaderTheme theme = ReaderTheme::paper;
  // Where the match on show lies among all ("3 of 24"), once counted.
  std::optional<ReaderFindTally> tally = std::nullopt;
  // The match was reached past the book's end (forwards) or start (backwards).
  bool wrapped = false;
  bool backwards = false;

  bool operator==(const TalvoReaderFindBarValues&) const = default;
};

struct TalvoReaderFindBarActions {
  std::function<void(const std::string&)> queryChanged;
  std::function<void()> previous;
  std::function<void()> next;
  std::function<void()> close;
  // Whether the field takes the focus when the bar of this generation appears.
  std::function<bool(const foundation::UUID&)> focusOnAppearance;
  // The field's focus flag changed (true: it has the focus).
  std::function<void(bool, const foundation::UUID&)> focusChanged;
};

class TalvoReaderFindBar : public Gtk::Box {
public:
  static constexpr int barHeight = 62;
  static constexpr double dimmedStepOpacity = 0.36;

  TalvoReaderFindBar(TalvoReaderFindBarValues values, TalvoReaderFindBarActions actions,
                     foundation::UUID focusGeneration);

  void update(const TalvoReaderFindBarValues& values);
  const TalvoReaderFindBarValues& values() const { return shown; }
  const foundation::UUID& focusGeneration() const { return generation; }

  // The query is not blank and no search runs.
  static bool canStep(const TalvoReaderFindBarValues& values);

  // Colours by theme (night has fixed colours; the others derive from the text colour).
  static ReaderColor barBackground(ReaderTheme theme);
  static ReaderColor primaryForeground(ReaderTheme theme);
  static ReaderColor tone(ReaderTheme theme, int red, int green, int blue, double opacity);
  static ReaderColor fieldBackground(ReaderTheme theme) { return tone(theme, 36, 40, 48, 0.07); }
  static ReaderColor secondaryColor(ReaderTheme theme) { return tone(theme, 167, 173, 184, 0.62); }
  static constexpr ReaderColor caretColor = ReaderColor::rgb255(255, 122, 92);

  // The pieces, for the screen and tests.
  DesktopFindTextField& queryField() { return field; }
  bool isQueryFocused() const { return queryFocused; }

  // What the buttons and keys do.
  void stepPrevious();
  void stepNext();
  void submitQuery();
  void closeBar();

private:
  void applyValues();
  void applyColours();
  void applyTexts();
  void applyStatusTexts();
  void setQueryFocused(bool focused);

  TalvoReaderFindBarValues shown;
  TalvoReaderFindBarActions actions;
  foundation::UUID generation;
  bool queryFocused = false;
  std::int64_t focusRequest = 0;
  bool syncingText = false;
  bool coloursApplied = false;
  ReaderTheme colouredTheme = ReaderTheme::paper;

  Gtk::Box fieldBox;
  DesktopFindTextField field;
  Gtk::Spinner spinner;
  Gtk::Label notFound;
  Gtk::Label wrappedNotice;
  Gtk::Label counter;
  Gtk::Button previousControl, nextControl, closeControl;
  TalvoIcon previousIcon, nextIcon, closeIcon;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
