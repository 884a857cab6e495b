#pragma once
// Logs, at debug level, when a window drew its first frame: the monotonic time
// (which another process can compare with its own clock) and how long after
// the window was made. The start-up bench reads it for the second window.
#include <gtkmm.h>

#include <cstdint>

#include "runtime/ScopedConnection.h"

namespace app {

class WindowFirstFrameLog {
public:
  explicit WindowFirstFrameLog(Gtk::Window& window);
  WindowFirstFrameLog(const WindowFirstFrameLog&) = delete;
  WindowFirstFrameLog& operator=(const WindowFirstFrameLog&) = delete;

private:
  void followFrameClock();

  Gtk::Window& window;
  std::int64_t madeAt;
  runtime::ScopedConnection mapped;
  runtime::ScopedConnection painted;
};

} // namespace app
