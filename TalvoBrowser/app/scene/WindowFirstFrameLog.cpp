#include "app/scene/WindowFirstFrameLog.h"

#include <glib.h>

namespace app {

WindowFirstFrameLog::WindowFirstFrameLog(Gtk::Window& shown) : window(shown), madeAt(g_get_monotonic_time()) {
  mapped = window.signal_map().connect([this] { followFrameClock(); });
}

void WindowFirstFrameLog::followFrameClock() {
  mapped.reset();
  auto clock = window.get_frame_clock();
  if (!clock) return;
  // After the surface's own handler, which draws the window.
  painted = clock->signal_paint().connect(
      [this] {
        painted.reset();
        const std::int64_t now = g_get_monotonic_time();
        g_debug("Window first frame at %" G_GINT64_FORMAT " µs, %.1f ms after the window was made", now,
                static_cast<double>(now - madeAt) / 1000.0);
      },
      true);
}

} // namespace app
