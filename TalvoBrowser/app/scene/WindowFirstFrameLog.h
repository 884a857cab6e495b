#pragma once
// Logs, at debug level, when a window drew its first frame: the monotonic time
// (which another process can compare with its own clock) and how long after
// the window was made. The start-up bench reads it for the second window.
#include <gtkmm.h>

#include <cstdint>

#include "app/style/FirstFrameWatch.h"

namespace app {

class WindowFirstFrameLog {
public:
  explicit WindowFirstFrameLog(Gtk::Window& window);
  WindowFirstFrameLog(const WindowFirstFrameLog&) = delete;
  WindowFirstFrameLog& operator=(const WindowFirstFrameLog&) = delete;

private:
  std::int64_t madeAt;
  FirstFrameWatch firstFrame;
};

} // namespace app
