/*
 * Notes the monotonic time at construction and lets a frame watch log the elapsed time.
 */
#include "app/scene/WindowFirstFrameLog.h"

#include <glib.h>

namespace app {

WindowFirstFrameLog::WindowFirstFrameLog(Gtk::Window& window)
    : madeAt(g_get_monotonic_time()), firstFrame(window, [this] {
        // Counted in microseconds: a difference of 250000 prints as 250.0 ms.
        const std::int64_t now = g_get_monotonic_time();
        g_debug("Window first frame at %" G_GINT64_FORMAT " µs, %.1f ms after the window was made", now,
                static_cast<double>(now - madeAt) / 1000.0);
      }) {}

} // namespace app
