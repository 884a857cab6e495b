#pragma once
// Runs a step once, right after a window's first painted frame (the surface's
// own paint handler has drawn it by then), whether the window is shown yet or not.
#include <gtkmm.h>

#include <functional>

#include "runtime/ScopedConnection.h"

namespace app {

class FirstFrameWatch {
public:
  FirstFrameWatch(Gtk::Window& window, std::function<void()> afterFirstFrame);
  FirstFrameWatch(const FirstFrameWatch&) = delete;
  FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

private:
  void followFrameClock();

  Gtk::Window& window;
  std::function<void()> then;
  runtime::ScopedConnection mapped;
  runtime::ScopedConnection painted;
};

} // namespace app
