#pragma once
// An invisible layer that turns the Escape key, Ctrl+[ and a drag from the
// left edge into one back command. It takes the keyboard focus once it is
// shown, so the keys reach it; only presses within 44 px of its left edge land
// on it, every other press falls through to what lies behind it.
#include <gtkmm.h>

#include <functional>

#include "runtime/ScopedConnection.h"

// A drag that starts on the edge strip is one back command, given once it
// has moved, however long it lasts afterwards.
struct FullscreenEdgePan {
  static constexpr double edgeWidth = 44;
  static constexpr double startDistance = 4;

  bool tracking = false;
  bool fired = false;

  static bool startsOnEdge(double x) { return x <= edgeWidth; }
  void began(double x);
  // True exactly once per drag: when it first moves far enough.
  bool moved(double dx, double dy);
};

class TalvoFullscreenBackCommandCapture : public Gtk::Widget {
public:
  explicit TalvoFullscreenBackCommandCapture(std::function<void()> action);
  ~TalvoFullscreenBackCommandCapture() override;

  // Replaces the action and asks for the focus again when it lacks it.
  void setAction(std::function<void()> action);
  Gtk::GestureDrag& edgePanForTesting() { return *pan; }
  // Asks for the focus after the current work, once shown and only when it lacks it.
  void requestFocus();
  // Whether a focus request is waiting to run.
  bool isFocusRequestPending() const { return focusRequest.isConnected(); }

protected:
  bool contains_vfunc(double x, double y) const override;

private:
  void perform();

  std::function<void()> action;
  Glib::RefPtr<Gtk::GestureDrag> pan;
  FullscreenEdgePan panState;
  runtime::ScopedConnection focusRequest;
};
