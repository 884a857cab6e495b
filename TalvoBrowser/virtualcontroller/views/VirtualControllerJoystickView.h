#pragma once
// The one direction control: a ring with a knob (stick) or a plus-shaped pad
// with lit arms. It owns one pointer sequence, turns its place into axes and
// reports each change; a focused control pushed with an arrow key reports a
// full push for 0.1 s.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <string>

#include "runtime/MainLoop.h"
#include "virtualcontroller/views/VirtualControllerControlView.h"
#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"
#include "virtualcontroller/views/VirtualControllerPressOwnership.h"

class VirtualControllerJoystickView : public VirtualControllerControlView {
public:
  using AxesCallback = std::function<void(const std::string& sourceID, double x, double y)>;

  static constexpr std::chrono::milliseconds accessibilityPushLength{100};
  static constexpr double knobShare = 0.23;
  static constexpr double travelShare = 0.27;

  explicit VirtualControllerJoystickView(VirtualControllerIDMaker newID = {});
  ~VirtualControllerJoystickView() override;

  AxesCallback onAxes;

  bool verticalOnly() const { return verticalOnly_; }
  void setVerticalOnly(bool verticalOnly);
  ControllerDirectionMode directionMode() const { return mode; }
  void setDirectionMode(ControllerDirectionMode mode);
  void setDirectionLabels(const std::string& up, const std::string& down, const std::string& left,
                          const std::string& right);
  const std::map<ControllerDirection, std::string>& directionLabels() const { return labels; }
  // Reports (0, 0) for a held source and forgets the drive.
  void resetToCenter();
  bool performAccessibilityDirection(ControllerDirection direction);
  ControllerAxes axes() const { return drive.axes(); }
  bool isDriven() const { return drive.isDriven(); }

  bool accessibilityActivate() override;

  // The plus-shaped outline of a rectangle, clockwise from the top arm's left corner.
  static std::vector<VirtualControllerPoint> directionPadOutline(const VirtualControllerRect& rect);
  // The lit arms of the pad for the axes, in the control's coordinates.
  static std::vector<VirtualControllerRect> padHighlight(double side, ControllerAxes axes);
  // Where the knob's centre is drawn for the axes.
  static VirtualControllerPoint knobCenter(double width, double height, ControllerAxes axes);

protected:
  bool playPointer(const VirtualControllerPointerEvent& event) override;
  bool playKey(guint keyval) override;
  void inputDisabled() override { resetToCenter(); }
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  VirtualControllerStickShape shape() const;
  void report(const std::optional<VirtualControllerAxesReport>& report);

  VirtualControllerStickDrive drive;
  bool verticalOnly_ = true;
  ControllerDirectionMode mode = ControllerDirectionMode::joystick;
  std::map<ControllerDirection, std::string> labels;
  Gtk::Label axisLabel;
  runtime::SourceHandle accessibilityEnd;
};
