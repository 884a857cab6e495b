#pragma once
// The speed sheet: preset buttons, a badge with the speed and a slider in
// steps of 50 between Slow and Fast, then Close. It reports each choice with
// `select` (the sheet stays open and follows the new speed through
// setSpeed) and Close or Escape with `close`.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "readaloud/views/sheets/ReaderTTSBottomCard.h"
#include "runtime/ScopedConnection.h"

struct ReaderTTSSpeedSheetInputs {
  int speed = 100;
  int bottomInset = 0;
  std::function<void(int)> select;
  std::function<void()> close;
  std::vector<int> speeds;
};

// "0.5x", "3.0x": the speed in percent as a factor with one decimal, whatever the process locale.
std::string readerTTSSpeedLabel(int speed);
// The slider's value snapped to its steps and range.
int readerTTSSpeedSliderValue(double value);

class ReaderTTSSpeedSheet : public Gtk::Box {
public:
  static constexpr int minimumSpeed = 50;
  static constexpr int maximumSpeed = 300;
  static constexpr int sliderStep = 50;
  static std::vector<int> standardSpeeds();

  explicit ReaderTTSSpeedSheet(ReaderTTSSpeedSheetInputs inputs);
  ~ReaderTTSSpeedSheet() override;

  void setSpeed(int speed);
  int speed() const { return inputs.speed; }
  // The preset button of the value; nullptr when there is none.
  Gtk::Button* presetButton(int value);
  ReaderTTSBottomCard& card() { return *bottomCard; }

protected:
  // Presses beside the card go through to what lies beneath (the panel's backdrop).
  bool contains_vfunc(double, double) const override { return false; }

private:
  void applyTexts();
  void applySpeed();

  ReaderTTSSpeedSheetInputs inputs;
  Gtk::Box content{Gtk::Orientation::VERTICAL, ReaderTTSBottomCardMetrics::contentSpacing};
  Gtk::Label title;
  Gtk::Box presets{Gtk::Orientation::HORIZONTAL, 6};
  std::vector<std::unique_ptr<Gtk::Button>> presetButtons;
  Gtk::Box sliderRow{Gtk::Orientation::HORIZONTAL, 9};
  Gtk::Label badgeLabel, slow, fast;
  Gtk::Scale scale{Gtk::Orientation::HORIZONTAL};
  Gtk::Button close;
  std::unique_ptr<ReaderTTSBottomCard> bottomCard;
  runtime::ScopedConnection languageConnection;
};
