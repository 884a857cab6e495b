/*
 * Offers the reading speed as preset buttons and a slider, with a badge showing the value. Both
 * controls report a choice through inputs.select and leave the stored speed alone; setSpeed() is
 * what stores a value and brings badge, slider and presets into line. Speeds are whole numbers in
 * hundredths, so 150 stands for 1.5x.
 */
#include "readaloud/views/sheets/ReaderTTSSpeedSheet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

std::string readerTTSSpeedLabel(int speed) { return fmt::format("{:.1f}x", static_cast<double>(speed) / 100.0); }

// Steps are counted from the minimum, so results lie on a grid that starts there. Clamping first
// keeps values dragged or scrolled past an end from counting steps outside the range.
int readerTTSSpeedSliderValue(double value) {
  using Sheet = ReaderTTSSpeedSheet;
  const double clamped = std::clamp(value, double(Sheet::minimumSpeed), double(Sheet::maximumSpeed));
  const double steps = std::round((clamped - Sheet::minimumSpeed) / Sheet::sliderStep);
  return Sheet::minimumSpeed + static_cast<int>(steps) * Sheet::sliderStep;
}

std::vector<int> ReaderTTSSpeedSheet::standardSpeeds() { return {50, 100, 150, 200, 250, 300}; }

ReaderTTSSpeedSheet::ReaderTTSSpeedSheet(ReaderTTSSpeedSheetInputs given) : inputs(std::move(given)) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.speedSheet");
  setUpReaderTTSSheetTitle(title, "light");
  content.append(title);
  presets.set_homogeneous(true);
  // Buttons are added in the order of inputs.speeds, and later lookups pair the two lists by
  // index, so the speeds must not change after construction.
  for (int value : inputs.speeds) {
    auto button = std::make_unique<Gtk::Button>(languageDigits(readerTTSSpeedLabel(value), AppLanguage::currentTag()));
    button->add_css_class("reader-tts-plain");
    button->add_css_class("reader-tts-speed");
    button->set_hexpand(true);
    button->signal_clicked().connect([this, value] {
      if (inputs.select) inputs.select(value);
    });
    presets.append(*button);
    presetButtons.push_back(std::move(button));
  }
  content.append(presets);

  sliderRow.add_css_class("reader-tts-speed-row");
  badgeLabel.add_css_class("reader-tts-speed-badge");
  badgeLabel.set_name("reader.tts.speedBadge");
  badgeLabel.set_valign(Gtk::Align::CENTER);
  slow.set_valign(Gtk::Align::CENTER);
  fast.set_valign(Gtk::Align::CENTER);
  scale.set_name("reader.tts.speedSlider");
  scale.set_range(minimumSpeed, maximumSpeed);
  scale.set_increments(sliderStep, sliderStep);
  scale.set_round_digits(0);
  scale.set_draw_value(false);
  scale.set_hexpand(true);
  scale.set_valign(Gtk::Align::CENTER);
  // Only people move the slider this way; a new speed from the controller does not call select.
  scale.signal_change_value().connect(
      [this](Gtk::ScrollType, double value) {
        // Runs before the scale's own handler, and returning true stops that handler from storing
        // the unrounded value; the snapped one is set here instead.
        const int snapped = readerTTSSpeedSliderValue(value);
        if (std::lround(scale.get_value()) != snapped) scale.set_value(snapped);
        // Movements that snap to the stored speed are not reported, so small drags within one step
        // stay quiet.
        if (snapped != inputs.speed && inputs.select) inputs.select(snapped);
        return true;
      },
      false);
  sliderRow.append(badgeLabel);
  sliderRow.append(slow);
  sliderRow.append(scale);
  sliderRow.append(fast);
  content.append(sliderRow);

  close.set_name("reader.tts.speedClose");
  close.set_label("");
  setUpReaderTTSCapsuleButton(close, ReaderTTSCapsuleStyle::dark);
  close.signal_clicked().connect([this] {
    if (inputs.close) inputs.close();
  });
  content.append(close);
  bottomCard = std::make_unique<ReaderTTSBottomCard>(inputs.bottomInset, ReaderTTSCardBackground::dark, content);
  append(*bottomCard);
  addReaderTTSEscapeShortcut(*this, [this] {
    if (inputs.close) inputs.close();
  });
  applyTexts();
  applySpeed();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

ReaderTTSSpeedSheet::~ReaderTTSSpeedSheet() = default;

// Gives nullptr for a speed that has no preset.
Gtk::Button* ReaderTTSSpeedSheet::presetButton(int value) {
  for (std::size_t i = 0; i < inputs.speeds.size(); ++i)
    if (inputs.speeds[i] == value) return presetButtons[i].get();
  return nullptr;
}

void ReaderTTSSpeedSheet::setSpeed(int speed) {
  inputs.speed = speed;
  applySpeed();
}

void ReaderTTSSpeedSheet::applyTexts() {
  title.set_text(AppLanguage::localized("reader.tts.speedSettings"));
  slow.set_text(AppLanguage::localized("reader.tts.slow"));
  fast.set_text(AppLanguage::localized("reader.tts.fast"));
  close.set_label(AppLanguage::localized("common.close"));
}

void ReaderTTSSpeedSheet::applySpeed() {
  badgeLabel.set_text(languageDigits(readerTTSSpeedLabel(inputs.speed), AppLanguage::currentTag()));
  // Setting the value from code does not emit change-value, so this cannot call select again.
  scale.set_value(inputs.speed);
  // A speed between the presets marks none: with the standard speeds, 120 clears every button.
  for (std::size_t i = 0; i < inputs.speeds.size(); ++i)
    markReaderTTSSelected(*presetButtons[i], inputs.speeds[i] == inputs.speed);
}
