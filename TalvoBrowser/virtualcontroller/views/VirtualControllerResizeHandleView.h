#pragma once
// The small round handle at the selected control's upper-right edge while the
// layout is edited: a diagonal two-headed arrow on a dark disc. Points near the
// control's centre fall through to the control; the overlay handles its drag.
#include <gtkmm.h>

#include <functional>

#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"
#include "virtualcontroller/views/VirtualControllerPointerInput.h"

class VirtualControllerResizeHandleView : public Gtk::Widget {
public:
  static constexpr double glyphSide = 28;

  VirtualControllerResizeHandleView();
  ~VirtualControllerResizeHandleView() override;

  std::function<void()> onIncrement;
  std::function<void()> onDecrement;
  std::function<bool(const VirtualControllerPointerEvent&)> onPointer;

  // An inactive handle draws nothing and takes no points (the overlay's layout decides).
  void setActive(bool active);
  bool isActive() const { return active; }
  // Both in the handle's own coordinates.
  void setCenters(VirtualControllerPoint glyph, VirtualControllerPoint control);
  VirtualControllerPoint glyphCenter() const { return glyphCenter_; }
  VirtualControllerPoint selectedControlCenter() const { return controlCenter; }

  // The arrow's three strokes in the 28-point glyph's coordinates.
  static std::vector<std::vector<VirtualControllerPoint>> glyphStrokes();

protected:
  bool contains_vfunc(double x, double y) const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  VirtualControllerPoint glyphCenter_{22, 22};
  VirtualControllerPoint controlCenter{0, 0};
  bool active = false;
};
