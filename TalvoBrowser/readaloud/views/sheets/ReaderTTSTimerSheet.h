#pragma once
// The sleep-timer sheet: one row per choice (the current one marked with a
// check), then Cancel. It only reports: `select` with the chosen value
// (0 off, -1 end of chapter, n minutes), `close` for Cancel and Escape.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"
#include "readaloud/views/sheets/ReaderTTSBottomCard.h"
#include "runtime/ScopedConnection.h"

struct ReaderTTSTimerChoice {
  int minutes = 0;
  std::string labelKey;
  bool operator==(const ReaderTTSTimerChoice&) const = default;
};

struct ReaderTTSTimerSheetInputs {
  int selection = 0;
  int bottomInset = 0;
  std::function<void(int)> select;
  std::function<void()> close;
  std::vector<ReaderTTSTimerChoice> choices;
};

class ReaderTTSTimerSheet : public Gtk::Box {
public:
  // End of chapter, 15, 30, 60, 90 minutes, off.
  static std::vector<ReaderTTSTimerChoice> standardChoices();

  explicit ReaderTTSTimerSheet(ReaderTTSTimerSheetInputs inputs);
  ~ReaderTTSTimerSheet() override;

  // The controller published a new timer value.
  void setSelection(int minutes);
  int selection() const { return inputs.selection; }
  ReaderTTSBottomCard& card() { return *bottomCard; }

protected:
  // Presses beside the card go through to what lies beneath (the panel's backdrop).
  bool contains_vfunc(double, double) const override { return false; }

private:
  struct Row {
    Gtk::Button button;
    Gtk::Box line{Gtk::Orientation::HORIZONTAL};
    Gtk::Label label;
    TalvoIcon check{TalvoIconAsset::done, 18};
  };
  void applyTexts();
  void applySelection();

  ReaderTTSTimerSheetInputs inputs;
  Gtk::Box content{Gtk::Orientation::VERTICAL, ReaderTTSBottomCardMetrics::contentSpacing};
  Gtk::Label title;
  Gtk::Box rowsBox{Gtk::Orientation::VERTICAL, 0};
  std::vector<std::unique_ptr<Row>> rows;
  Gtk::Button cancel;
  std::unique_ptr<ReaderTTSBottomCard> bottomCard;
  runtime::ScopedConnection languageConnection;
};
