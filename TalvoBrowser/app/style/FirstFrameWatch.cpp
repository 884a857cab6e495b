/*
 * Waits until the window is mapped, then for one paint signal of its frame clock, and runs the
 * step.
 */
#include "app/style/FirstFrameWatch.h"

namespace app {

FirstFrameWatch::FirstFrameWatch(Gtk::Window& shown, std::function<void()> afterFirstFrame)
    : window(shown), then(std::move(afterFirstFrame)) {
  if (window.get_mapped())
    followFrameClock();
  else
    mapped = window.signal_map().connect([this] { followFrameClock(); });
}

void FirstFrameWatch::followFrameClock() {
  mapped.reset();
  auto clock = window.get_frame_clock();
  if (!clock) return;
  // After the surface's own handler, which draws the window.
  painted = clock->signal_paint().connect(
      [this] {
        painted.reset();
        then();
      },
      true);
  // A window that was mapped earlier may be idle, with no frame due by itself.
  window.queue_draw();
}

} // namespace app
