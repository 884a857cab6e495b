#pragma once
// One round action button: a dark disc with a short title. It owns the
// presses that begin on it (up to 10), reports each press and release under a
// source id of its own, and a focused button pressed with Return gives a
// 0.1 s press.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "runtime/MainLoop.h"
#include "virtualcontroller/views/VirtualControllerControlView.h"
#include "virtualcontroller/views/VirtualControllerPressOwnership.h"

class VirtualControllerActionView : public VirtualControllerControlView {
public:
  using PressCallback = std::function<void(const std::string& controlID, const std::string& sourceID, bool pressed)>;

  static constexpr std::chrono::milliseconds accessibilityPressLength{100};

  explicit VirtualControllerActionView(std::string controlID, VirtualControllerIDMaker newID = {});
  ~VirtualControllerActionView() override;

  const std::string& controlID() const { return presses_.controlID(); }
  PressCallback onPress;

  const std::string& title() const { return title_; }
  // Drawn at once, at most two lines in the button's middle.
  void setTitle(const std::string& title);
  void setAccessibilityValues(const std::string& pressed, const std::string& released);
  // Ends every press the button holds, reporting each release.
  void releaseAllPresses();
  bool hasActivePress() const { return presses_.hasActivePress(); }
  const VirtualControllerButtonPresses& presses() const { return presses_; }

  bool accessibilityActivate() override;

protected:
  bool playPointer(const VirtualControllerPointerEvent& event) override;
  bool playKey(guint keyval) override;
  void inputDisabled() override { releaseAllPresses(); }
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void report(const std::vector<VirtualControllerPressReport>& reports);
  void refreshPressState();

  VirtualControllerButtonPresses presses_;
  std::string title_ = "J";
  std::string pressedValue = "Pressed";
  std::string releasedValue = "Released";
  runtime::SourceHandle accessibilityRelease;
};
