#pragma once
// Places one sheet in the chrome's whole area by a placement rule of the
// area's size. Only the sheet (and, when given, a tap area above it) takes
// input: taps elsewhere reach the chrome's own tap-outside layer underneath.
#include <gtkmm.h>

#include <functional>
#include <optional>

namespace reader {

struct ReaderSheetPlacement {
  Gdk::Rectangle sheet;
  std::optional<Gdk::Rectangle> tapArea; // a single tap here calls the frame's tap action
};

class ReaderPanelSheetFrame : public Gtk::Widget {
public:
  using Placement = std::function<ReaderSheetPlacement(int width, int height)>;

  ReaderPanelSheetFrame(Gtk::Widget& sheet, Placement placement, std::function<void()> tapAction = {});
  ~ReaderPanelSheetFrame() override;

  const ReaderSheetPlacement& placement() const { return placed; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  bool contains_vfunc(double x, double y) const override;

private:
  Gtk::Widget* sheetWidget;
  Gtk::Box tapBox;
  Placement rule;
  ReaderSheetPlacement placed;
};

// Horizontally centred in `width`, at most `maximumWidth` wide.
Gdk::Rectangle centredSheetRect(int width, double maximumWidth, double y, double height);

} // namespace reader
