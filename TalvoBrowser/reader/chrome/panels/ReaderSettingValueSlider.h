#pragma once
// A horizontal slider with a round badge that rides on the thumb and shows
// the value as text. The value lives in the caller's binding; a press on the
// slider tells `editingChanged(true)` once and its release `(false)` once.
// The badge takes no input.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "reader/chrome/panels/ReaderPanelMeasures.h"
#include "reader/chrome/panels/ReaderSettingBinding.h"
#include "reader/layout/ReaderTextStyle.h"

namespace reader {

struct ReaderSettingValueSliderInputs {
  ReaderSettingBinding<double> value;
  ReaderSettingRange range;
  double step = 1;
  ReaderColor accent;
  std::function<std::string(double)> valueText;
  std::function<void(bool)> editingChanged;
};

class ReaderSettingValueSlider : public Gtk::Overlay {
public:
  static constexpr int height = 40;
  static constexpr int badgeSide = 40;

  explicit ReaderSettingValueSlider(ReaderSettingValueSliderInputs inputs);
  ~ReaderSettingValueSlider() override;

  // Reads the binding again (the value may have changed elsewhere).
  void refresh();
  void setAccent(ReaderColor accent);

  Gtk::Scale& scale() { return slider; }
  bool isEditing() const { return editing; }

private:
  bool placeBadge(Gtk::Widget* child, Gdk::Rectangle& allocation);
  void setEditing(bool value);
  void editMayHaveEnded();

  ReaderSettingValueSliderInputs inputs;
  Gtk::Scale slider{Gtk::Orientation::HORIZONTAL};
  Gtk::Box badgeBox;
  Gtk::Label label;
  bool editing = false;
};

} // namespace reader
